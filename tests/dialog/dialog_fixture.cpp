/*
 * Gives the dialog tests a clean start, a way to run the modal dialog and get its results back as
 * plain values, and readers that query its controls by window messages. RunDialog blocks the
 * calling thread in DoModal while the test's callback works on a second thread, where it uses Act,
 * Refused and the control readers; the outcome is copied only after that thread has been joined.
 * The settings helpers share one registry key, which SetUp and TearDown both delete, so a value
 * lasts across several RunDialog calls of one test but not into the next test.
 */
#include "dialog/dialog_fixture.h"

#include <commctrl.h>

#include <atomic>
#include <thread>

#include "dialog/TilomerDlg.h"
#include "emulator/vekhost/session/dialog_driver.h"
#include "support/session.h"

namespace {

const wchar_t kSettingsKey[] = L"SOFTWARE\\Quenlow\\VEK\\Tilomer";

std::wstring Joined(const std::vector<std::wstring>& words)
{
    std::wstring line;
    for (const std::wstring& w : words) line += (line.empty() ? L"" : L" ") + w;
    return line;
}

} // namespace

// Only case is folded: a relative path or an extra trailing backslash still makes two paths
// differ.
bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

void DialogTest::SetUp()
{
    // An earlier run that ended before its TearDown may have left settings, and the dialog would
    // open with them.
    ClearSettings();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes that run side by side apart. GetTempPathW ends its
    // result with a backslash, so the name is appended directly.
    folder_ = std::wstring(temp) + L"tilomer_dialog_" + std::to_wstring(GetCurrentProcessId());
    DeleteTree(folder_);
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
}

void DialogTest::TearDown()
{
    ClearSettings();
    // MakeFile also accepts paths outside folder_, which deleting the folder would not reach.
    for (const std::wstring& file : madeFiles_) DeleteFileW(file.c_str());
    DeleteTree(folder_);
}

std::wstring DialogTest::MakeFile(const std::wstring& relative)
{
    // A colon at index 1 marks a drive path: "C:\\x.pls" is used as it stands, "one\\x.pls" goes
    // below folder_.
    bool absolute = relative.size() > 1 && relative[1] == L':';
    std::wstring path = absolute ? relative : folder_ + L"\\" + relative;
    // Folders on the way are created as needed.
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        // The search starts at index 3, past "C:\\", so the drive itself is never created. For
        // C:\\t\\one\\x.pls this makes C:\\t, then C:\\t\\one; a folder that exists already just
        // makes the call fail, and the result is ignored.
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << Utf8FromWide(path);
    CloseHandle(file);
    madeFiles_.push_back(path);
    return path;
}

DialogOutcome DialogTest::RunDialog(const std::function<void(HWND)>& user)
{
    std::atomic<bool> leftOpen{false};
    std::thread userThread([&] {
        HWND dialog = nullptr;
        // This thread starts before DoModal has created the window, so it polls: 500 tries, 20 ms
        // apart, about ten seconds.
        for (int i = 0; i < 500 && (dialog = FindCompositionDialog()) == nullptr; ++i) Sleep(20);
        if (dialog == nullptr) {
            ADD_FAILURE() << "the dialog did not open";
            return;
        }
        user(dialog);
        if (IsWindow(dialog)) {
            leftOpen = true;
            // Acts as a click on Cancel. Without it DoModal would not return and the join below
            // would never be reached.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    });
    TilomerDlg dialog;
    DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    // The thread refers to locals of this function by reference, so it has to end before they are
    // read or destroyed.
    userThread.join();
    EXPECT_FALSE(leftOpen) << "the user left the dialog open";
    outcome.arrange = dialog.m_nArrange;
    outcome.dir = dialog.m_nDir;
    outcome.policy = dialog.m_nScalePolicy;
    outcome.folderName = static_cast<LPCWSTR>(dialog.m_strFolderName);
    for (INT_PTR i = 0; i < dialog.m_arrFilePaths.GetSize(); ++i) {
        outcome.paths.push_back(static_cast<LPCWSTR>(dialog.m_arrFilePaths[i]));
    }
    for (INT_PTR i = 0; i < dialog.m_arrFileNames.GetSize(); ++i) {
        outcome.names.push_back(static_cast<LPCWSTR>(dialog.m_arrFileNames[i]));
    }
    return outcome;
}

void DialogTest::Act(HWND dialog, const std::vector<std::wstring>& words)
{
    std::wstring error;
    bool done = PerformDialogAction(dialog, words, error);
    EXPECT_TRUE(done) << Utf8FromWide(Joined(words)) << ": " << Utf8FromWide(error);
}

std::wstring DialogTest::Refused(HWND dialog, const std::vector<std::wstring>& words)
{
    std::wstring error;
    bool done = PerformDialogAction(dialog, words, error);
    EXPECT_FALSE(done) << Utf8FromWide(Joined(words)) << " was done";
    EXPECT_FALSE(error.empty());
    return error;
}

void DialogTest::ClearSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }

void DialogTest::StoreRaw(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    // On failure this returns from StoreRaw only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

void DialogTest::StoreText(const wchar_t* name, const std::wstring& text)
{
    const BYTE* data = reinterpret_cast<const BYTE*>(text.c_str());
    // The size counts the terminating null, so "ab" is stored as 6 bytes.
    StoreRaw(name, REG_SZ, std::vector<BYTE>(data, data + (text.size() + 1) * sizeof(wchar_t)));
}

std::optional<StoredValue> DialogTest::Stored(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    // The first query, without a buffer, gives the type and size; the second fetches the bytes.
    LONG r = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    if (r == ERROR_SUCCESS) {
        value.bytes.resize(size);
        r = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return std::nullopt;
    return value;
}

std::optional<std::wstring> DialogTest::StoredText(const wchar_t* name)
{
    std::optional<StoredValue> value = Stored(name);
    // Two bytes are the least that can hold the null, so a stored empty string gives empty text
    // and not nullopt.
    if (!value || value->type != REG_SZ || value->bytes.size() % 2 != 0 || value->bytes.size() < 2) return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(value->bytes.data()), value->bytes.size() / 2);
    // Written with exactly one terminating null.
    if (text.back() != L'\0') return std::nullopt;
    text.pop_back();
    return text;
}

bool DialogTest::Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

bool DialogTest::Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

int DialogTest::PolicySelection(HWND dialog)
{
    // CB_GETCURSEL gives CB_ERR, which is -1, when no entry is selected.
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_SCALE_POLICY, CB_GETCURSEL, 0, 0));
}

std::vector<std::wstring> DialogTest::PolicyEntries(HWND dialog)
{
    std::vector<std::wstring> entries;
    int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_SCALE_POLICY, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendDlgItemMessageW(dialog, IDC_SCALE_POLICY, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

std::vector<ListRow> DialogTest::Rows(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_FILE_LIST);
    std::vector<ListRow> rows;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        ListRow row;
        for (int column = 0; column < 2; ++column) {
            wchar_t text[512] = {};
            LVITEMW item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = 512;
            // The message carries pointers to this function's buffers, which works because the
            // dialog runs in the same process.
            SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            (column == 0 ? row.name : row.folder) = text;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::wstring> DialogTest::ColumnTitles(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_FILE_LIST);
    std::vector<std::wstring> titles;
    for (int column = 0;; ++column) {
        wchar_t text[128] = {};
        LVCOLUMNW info = {};
        info.mask = LVCF_TEXT;
        info.pszText = text;
        info.cchTextMax = 128;
        // The message fails for the index after the last column, which is what ends the loop.
        if (!SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info))) break;
        titles.push_back(text);
    }
    return titles;
}
