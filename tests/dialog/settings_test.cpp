// The settings that the dialog keeps in the registry: what an opening shows for what is stored,
// what it writes back, and what OK and cancel leave behind.
#include "dialog/dialog_fixture.h"

#include "dialog/resource.h"
#include "dialog/settings.h"

namespace {

StoredValue Sz(const std::wstring& text, bool withNull = true)
{
    const BYTE* data = reinterpret_cast<const BYTE*>(text.c_str());
    return {REG_SZ, std::vector<BYTE>(data, data + (text.size() + (withNull ? 1 : 0)) * sizeof(wchar_t))};
}

StoredValue Dword(DWORD value)
{
    const BYTE* data = reinterpret_cast<const BYTE*>(&value);
    return {REG_DWORD, std::vector<BYTE>(data, data + sizeof(value))};
}

StoredValue Binary(std::vector<BYTE> bytes) { return {REG_BINARY, std::move(bytes)}; }

struct Setting {
    const wchar_t* name;
    const wchar_t* defaultText;
};
const Setting kSettings[] = {
    {L"ARRANGE", L"1"}, {L"DIR", L"0"}, {L"FolderName", L"C:\\"}, {L"m_isFigureFirst", L"0"}};

struct SettingsCase {
    const char* what;
    std::vector<std::pair<const wchar_t*, StoredValue>> stored;
    bool automatic;
    bool horizontal;
    int policyShown; // selected entry, -1 for none
    int policy;      // handed on and saved
    std::wstring folder;
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

} // namespace

TEST_F(DialogTest, OpeningShowsStoredSettingsAndStoresDefaultsForWhatCannotBeRead)
{
    const std::wstring folder126 = L"C:\\" + std::wstring(123, L'f');
    const std::wstring folder127 = L"C:\\" + std::wstring(124, L'f');
    const std::wstring wide255(127, static_cast<wchar_t>(0x4141));
    const SettingsCase cases[] = {
        {"nothing stored", {}, true, false, 0, 0, L"C:\\"},
        {"everything stored",
         {{L"ARRANGE", Sz(L"0")}, {L"DIR", Sz(L"1")}, {L"FolderName", Sz(L"D:\\도면")}, {L"m_isFigureFirst", Sz(L"1")}},
         false, true, 1, 1, L"D:\\도면"},
        {"mode 2 is manual", {{L"ARRANGE", Sz(L"2")}, {L"DIR", Sz(L"2")}}, false, false, 0, 0, L"C:\\"},
        {"text without digits",
         {{L"ARRANGE", Sz(L"auto")}, {L"DIR", Sz(L"")}, {L"m_isFigureFirst", Sz(L"two")}, {L"FolderName", Sz(L"")}},
         false, false, 0, 0, L""},
        {"leading blanks, sign, trailing text",
         {{L"ARRANGE", Sz(L"  +1")}, {L"DIR", Sz(L"1st")}, {L"m_isFigureFirst", Sz(L" 2 ")}}, true, true, 2, 2,
         L"C:\\"},
        {"negative numbers", {{L"ARRANGE", Sz(L"-1")}, {L"m_isFigureFirst", Sz(L"-1")}}, false, false, -1, -1, L"C:\\"},
        {"policy out of range", {{L"m_isFigureFirst", Sz(L"5")}}, true, false, -1, 5, L"C:\\"},
        {"folder of 126 characters", {{L"FolderName", Sz(folder126)}}, true, false, 0, 0, folder126},
        {"folder of 127 characters", {{L"FolderName", Sz(folder127)}}, true, false, 0, 0, L"C:\\"},
        {"text stored without its null", {{L"FolderName", Sz(L"D:\\ab", false)}, {L"DIR", Sz(L"1", false)}}, true,
         true, 0, 0, L"D:\\ab"},
        {"a number stored as REG_DWORD reads as no digits", {{L"ARRANGE", Dword(1)}}, false, false, 0, 0, L"C:\\"},
        {"binary data without null",
         {{L"FolderName", Binary({'D', 0, ':', 0, '\\', 0, 'x', 0})}, {L"m_isFigureFirst", Binary({'2', 0})}}, true,
         false, 2, 2, L"D:\\x"},
        {"255 bytes without null", {{L"FolderName", Binary(std::vector<BYTE>(255, 0x41))}}, true, false, 0, 0, wide255},
        {"256 bytes", {{L"FolderName", Binary(std::vector<BYTE>(256, 0x41))}}, true, false, 0, 0, L"C:\\"},
    };

    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSettings();
        for (const auto& [name, value] : c.stored) StoreRaw(name, value.type, value.bytes);

        DialogOutcome outcome = RunDialog([&](HWND dialog) {
            EXPECT_EQ(Checked(dialog, IDC_ARRANGE_AUTO), c.automatic);
            EXPECT_EQ(Checked(dialog, IDC_ARRANGE_MANUAL), !c.automatic);
            EXPECT_EQ(Checked(dialog, IDC_DIR_HORIZONTAL), c.horizontal);
            EXPECT_EQ(Checked(dialog, IDC_DIR_VERTICAL), !c.horizontal);
            EXPECT_EQ(Enabled(dialog, IDC_DIR_VERTICAL), c.automatic);
            EXPECT_EQ(Enabled(dialog, IDC_DIR_HORIZONTAL), c.automatic);
            EXPECT_EQ(PolicySelection(dialog), c.policyShown);
            EXPECT_TRUE(Rows(dialog).empty());

            // Opening rewrote exactly the values that could not be read, with their defaults.
            for (const Setting& s : kSettings) {
                SCOPED_TRACE(Narrow(s.name));
                auto given = std::find_if(c.stored.begin(), c.stored.end(),
                                          [&](const auto& v) { return std::wstring(v.first) == s.name; });
                std::optional<StoredValue> now = Stored(s.name);
                ASSERT_TRUE(now.has_value());
                bool unreadable = given == c.stored.end() || given->second.bytes.size() > 255;
                if (unreadable) {
                    EXPECT_EQ(StoredText(s.name), std::wstring(s.defaultText));
                } else {
                    EXPECT_EQ(now->type, given->second.type);
                    EXPECT_EQ(now->bytes, given->second.bytes);
                }
            }
            Act(dialog, {L"ok"});
        });

        ASSERT_EQ(outcome.result, IDOK);
        EXPECT_EQ(outcome.arrange, c.automatic ? 1 : 0);
        EXPECT_EQ(outcome.dir, c.horizontal ? 1 : 0);
        EXPECT_EQ(outcome.policy, c.policy);
        EXPECT_EQ(outcome.folderName, c.folder);
        EXPECT_TRUE(outcome.paths.empty());
        // OK stores what the dialog held, as text, whatever was there before.
        EXPECT_EQ(StoredText(L"ARRANGE"), std::wstring(c.automatic ? L"1" : L"0"));
        EXPECT_EQ(StoredText(L"DIR"), std::wstring(c.horizontal ? L"1" : L"0"));
        EXPECT_EQ(StoredText(L"FolderName"), c.folder);
        EXPECT_EQ(StoredText(L"m_isFigureFirst"), std::to_wstring(c.policy));
    }
}

TEST_F(DialogTest, FolderOf127CharactersSavedAtOkComesBackAsDriveRoot)
{
    const std::wstring longFolder = Folder() + L"\\" + std::wstring(127, L'd');
    std::wstring file = MakeFile(longFolder + L"\\a.pls");

    DialogOutcome first = RunDialog([&](HWND dialog) {
        Act(dialog, {L"add", file});
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(first.result, IDOK);
    EXPECT_TRUE(SamePath(first.folderName, longFolder));
    EXPECT_TRUE(SamePath(StoredText(L"FolderName").value_or(L""), longFolder));

    DialogOutcome second = RunDialog([&](HWND dialog) {
        EXPECT_EQ(StoredText(L"FolderName"), std::wstring(L"C:\\"));
        Act(dialog, {L"cancel"});
    });
    EXPECT_EQ(second.folderName, L"C:\\");
}

TEST_F(DialogTest, CancelAndSystemCloseStoreNothing)
{
    StoreText(L"ARRANGE", L"1");
    StoreText(L"DIR", L"0");
    StoreText(L"FolderName", Folder());
    StoreText(L"m_isFigureFirst", L"1");
    std::wstring file = MakeFile(L"a.pls");

    DialogOutcome cancelled = RunDialog([&](HWND dialog) {
        Act(dialog, {L"dir", L"1"});
        Act(dialog, {L"arrange", L"0"});
        Act(dialog, {L"policy", L"2"});
        Act(dialog, {L"add", file});
        Act(dialog, {L"cancel"});
    });
    EXPECT_EQ(cancelled.result, IDCANCEL);

    // The next opening shows what is stored, with an empty list; closing it from its system
    // menu is a cancel too.
    DialogOutcome closed = RunDialog([&](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, IDC_ARRANGE_AUTO));
        EXPECT_TRUE(Checked(dialog, IDC_DIR_VERTICAL));
        EXPECT_EQ(PolicySelection(dialog), 1);
        EXPECT_TRUE(Rows(dialog).empty());
        Act(dialog, {L"policy", L"0"});
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        for (int i = 0; i < 500 && IsWindow(dialog); ++i) Sleep(20);
    });
    EXPECT_EQ(closed.result, IDCANCEL);
    EXPECT_TRUE(closed.paths.empty());

    EXPECT_EQ(StoredText(L"ARRANGE"), std::wstring(L"1"));
    EXPECT_EQ(StoredText(L"DIR"), std::wstring(L"0"));
    EXPECT_EQ(StoredText(L"FolderName"), Folder());
    EXPECT_EQ(StoredText(L"m_isFigureFirst"), std::wstring(L"1"));
}

TEST_F(DialogTest, RegistryHelpersTakeSlashesAsBackslashes)
{
    EXPECT_STREQ(SettingsKeyPath(L"Tilomer"), L"SOFTWARE\\Quenlow\\VEK\\Tilomer");
    CString text;
    EXPECT_EQ(RegReadString(L"SOFTWARE/Quenlow/VEK/Tilomer", L"DIR", text), -1);

    EXPECT_EQ(RegWriteString(L"SOFTWARE/Quenlow/VEK/Tilomer", L"DIR", L"1"), 0);
    EXPECT_EQ(StoredText(L"DIR"), std::wstring(L"1"));
    EXPECT_EQ(RegReadString(L"SOFTWARE/Quenlow\\VEK/Tilomer", L"DIR", text), 0);
    EXPECT_STREQ(text, L"1");
    EXPECT_EQ(RegReadString(L"SOFTWARE\\Quenlow\\VEK\\Tilomer", L"ARRANGE", text), -1);

    EXPECT_TRUE(WriteSetting(L"Tilomer", L"FolderName", L"D:\\도면"));
    EXPECT_EQ(StoredText(L"FolderName"), std::wstring(L"D:\\도면"));
}
