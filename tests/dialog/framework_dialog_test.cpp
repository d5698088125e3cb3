// The framework pieces under the file list: the file dialog's result buffer, its walk and filter,
// the case-insensitive find, and where a dialog's template is looked for.
#include <gtest/gtest.h>

#include <afxdlgs.h>

#include <string>
#include <thread>
#include <vector>

#include "dialog/file_list.h"

namespace {

std::vector<std::wstring> Walk(CFileDialog& dialog, std::wstring buffer)
{
    dialog.m_ofn.lpstrFile = &buffer[0];
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    std::vector<std::wstring> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) {
        paths.push_back(static_cast<LPCWSTR>(dialog.GetNextPathName(pos)));
    }
    return paths;
}

// Runs the file dialog on this thread while another one types the names into its file name box
// and presses Open.
INT_PTR PickTyped(CFileDialog& dialog, const std::wstring& typed)
{
    std::thread user([&] {
        HWND shown = nullptr;
        for (int i = 0; i < 500 && shown == nullptr; ++i) {
            Sleep(20);
            EnumWindows(
                [](HWND w, LPARAM found) -> BOOL {
                    DWORD process = 0;
                    GetWindowThreadProcessId(w, &process);
                    wchar_t name[16] = {};
                    GetClassNameW(w, name, 16);
                    if (process != GetCurrentProcessId() || !IsWindowVisible(w) || wcscmp(name, L"#32770") != 0)
                        return TRUE;
                    *reinterpret_cast<HWND*>(found) = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&shown));
        }
        ASSERT_NE(shown, nullptr);
        Sleep(300);
        HWND nameBox = FindWindowExW(shown, nullptr, L"Edit", nullptr);
        ASSERT_NE(nameBox, nullptr);
        SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
        PostMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    INT_PTR result = dialog.DoModal();
    user.join();
    return result;
}

std::wstring MakeEmptyFile(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + name;
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    return path;
}

} // namespace

TEST(FileDialogPick, HandsOverOnlyWhatFitsTheBuffer)
{
    std::wstring a = MakeEmptyFile(L"tilomer_pick_a.pls"), b = MakeEmptyFile(L"tilomer_pick_b.pls");
    const std::wstring typed = L"\"" + a + L"\" \"" + b + L"\"";
    struct Case {
        DWORD size;
        bool fits;
    } cases[] = {{40, false}, {4000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);
        std::vector<wchar_t> buffer(c.size, L'\0');
        dialog.m_ofn.lpstrFile = buffer.data();
        dialog.m_ofn.nMaxFile = c.size;
        INT_PTR result = PickTyped(dialog, typed);
        std::vector<std::wstring> paths;
        for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) {
            paths.push_back(static_cast<LPCWSTR>(dialog.GetNextPathName(pos)));
        }
        EXPECT_EQ(result, c.fits ? IDOK : IDCANCEL);
        EXPECT_EQ(paths, (c.fits ? std::vector<std::wstring>{a, b} : std::vector<std::wstring>{}));
    }
    DeleteFileW(a.c_str());
    DeleteFileW(b.c_str());
}

TEST(FileDialogResult, IsWalkedPathByPath)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::wstring buffer;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"nothing chosen", L"\0\0"s, {}},
        {"one file", L"C:\\dir\\a.pls\0\0"s, {L"C:\\dir\\a.pls"}},
        {"folder and names", L"C:\\dir\0b.pls\0a.pls\0\0"s, {L"C:\\dir\\b.pls", L"C:\\dir\\a.pls"}},
        {"drive root", L"C:\\\0a.pls\0b.ulcad\0\0"s, {L"C:\\a.pls", L"C:\\b.ulcad"}},
        {"a file of another folder", L"C:\\dir\0a.pls\0D:\\other\\b.pls\0\0"s, {L"C:\\dir\\a.pls", L"D:\\other\\b.pls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);
        EXPECT_EQ(Walk(dialog, c.buffer), c.paths);
    }
}

TEST(FileDialogResult, FilterBarsBecomeTheSeparatorsOfTheSystem)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                       L"Ulmora file (*.pls, *.ulcad) | *.pls;*.ulcad; ||");
    using namespace std::string_literals;
    const std::wstring expected = L"Ulmora file (*.pls, *.ulcad) \0 *.pls;*.ulcad; \0\0"s;
    ASSERT_NE(dialog.m_ofn.lpstrFilter, nullptr);
    EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrFilter, expected.size()), expected);
    EXPECT_EQ(dialog.m_ofn.Flags & 0x204, 0x204u);
    EXPECT_EQ(dialog.m_ofn.lpstrDefExt, nullptr);
}

TEST(CiStCStringArray, FindsWithoutRegardToCase)
{
    CiStCStringArray paths;
    paths.Add(L"C:\\x\\a.pls");
    paths.Add(L"C:\\X\\B.pls");
    paths.Add(L"c:\\x\\b.PLS");
    EXPECT_EQ(paths.FindNoCase(L"c:\\X\\A.PLS"), 0);
    EXPECT_EQ(paths.FindNoCase(L"C:\\x\\b.pls"), 1);
    EXPECT_EQ(paths.FindNoCase(L"C:\\x\\c.pls"), -1);
    EXPECT_EQ(paths.FindNoCase(L""), -1);
    EXPECT_EQ(CiStCStringArray().FindNoCase(L"a"), -1);
}

TEST(CDialogTemplate, MissingTemplateCannotBeRun)
{
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(CDialogTemplate, ComesFromTheResourcesOfTheCurrentModule)
{
    // A module state whose resources lack the dialog: the framework looks there and nowhere else.
    HINSTANCE other = GetModuleHandleW(L"kernel32.dll");
    AFX_MODULE_STATE state = {other, other, nullptr};
    AFX_MANAGE_STATE(&state);
    EXPECT_EQ(AfxGetResourceHandle(), other);
    CDialog dialog(12000);
    EXPECT_EQ(dialog.DoModal(), -1);
}
