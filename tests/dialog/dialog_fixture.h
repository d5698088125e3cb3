// Runs the composition dialog modally on the test's main thread while a second thread, the
// "user", operates it through the dialog driver and looks at its controls. Settings live in the
// real registry of the wine prefix; drawing files are empty files in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the dialog handed over when DoModal returned.
struct DialogOutcome {
    INT_PTR result = 0;
    int arrange = -99;
    int dir = -99;
    int policy = -99;
    std::wstring folderName;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> names;
};

// One row of the list view: the file name and the folder shown.
struct ListRow {
    std::wstring name;
    std::wstring folder;
    bool operator==(const ListRow& other) const { return name == other.name && folder == other.folder; }
};

// A registry value as stored: its type and raw bytes.
struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens TilomerDlg; user runs on its own thread with the dialog window and must close it
    // (a dialog still open when user returns is cancelled and the test fails).
    DialogOutcome RunDialog(const std::function<void(HWND)>& user);

    // A dialog action that must succeed, and one that must be refused.
    static void Act(HWND dialog, const std::vector<std::wstring>& words);
    static std::wstring Refused(HWND dialog, const std::vector<std::wstring>& words);

    // The files folder of this test (no trailing backslash) and files in it, created empty.
    std::wstring Folder() const { return folder_; }
    std::wstring MakeFile(const std::wstring& relative);

    // The settings values.
    static void ClearSettings();
    static void StoreText(const wchar_t* name, const std::wstring& text);
    static void StoreRaw(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes);
    static std::optional<StoredValue> Stored(const wchar_t* name);
    // The value as REG_SZ text without its null; nullopt when missing or of another type.
    static std::optional<std::wstring> StoredText(const wchar_t* name);

    // What the dialog shows.
    static bool Checked(HWND dialog, int id);
    static bool Enabled(HWND dialog, int id);
    static int PolicySelection(HWND dialog);
    static std::vector<std::wstring> PolicyEntries(HWND dialog);
    static std::vector<ListRow> Rows(HWND dialog);
    static std::vector<std::wstring> ColumnTitles(HWND dialog);

private:
    std::wstring folder_;
    std::vector<std::wstring> madeFiles_;
};

// Paths compared without regard to case, as the file system does.
bool SamePath(const std::wstring& a, const std::wstring& b);
