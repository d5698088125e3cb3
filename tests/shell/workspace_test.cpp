// The workspace helpers on the real file system: folders are created and removed below a folder
// of the test's own on drive C: of the private wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/batch_state.h"
#include "shell/workspace.h"
#include "support/files.h"

namespace {

// True for a file and for a folder alike, since it merely asks whether the path has attributes.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Leaves a one-byte file and closes the handle before returning: it is opened without sharing and
// would otherwise block the deletions under test. A failed ASSERT leaves just this helper; the
// calling test runs on.
void MakeFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << std::string(path.begin(), path.end());
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
}

void MakeDir(const std::wstring& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); }

// A fresh folder C:\twsNNNN for each test, removed afterwards; the current folder is kept.
class Workspace : public ::testing::Test {
protected:
    // The process id keeps parallel runs in separate folders, and the first DeleteTree clears what
    // an aborted run with the same id left behind. The name has no dot, because CreateFolderPath
    // does not create a level that contains one.
    void SetUp() override
    {
        base = L"C:\\tws" + std::to_wstring(GetCurrentProcessId());
        DeleteTree(base);
        MakeDir(base);
        GetCurrentDirectoryW(MAX_PATH, savedCwd);
    }
    void TearDown() override
    {
        // Must come before DeleteTree: Windows does not remove a folder that is still the current
        // folder of a process, and several tests move into base or below it.
        SetCurrentDirectoryW(savedCwd);
        DeleteTree(base);
        g_hostDir = L"";
    }
    // base\vek_ap\Tmp with two files and a sub-folder holding a file.
    std::wstring MakeWorkspace()
    {
        std::wstring tmp = base + L"\\vek_ap\\Tmp";
        CreateDirectoryW((base + L"\\vek_ap").c_str(), nullptr);
        CreateDirectoryW(tmp.c_str(), nullptr);
        MakeFile(tmp + L"\\a.pls");
        MakeFile(tmp + L"\\b.ulcad");
        CreateDirectoryW((tmp + L"\\sub").c_str(), nullptr);
        MakeFile(tmp + L"\\sub\\c.pls");
        return tmp;
    }

    std::wstring base;
    wchar_t savedCwd[MAX_PATH] = {};
};

} // namespace

TEST(SplitString, NonEmptyRunsBetweenSeparators)
{
    struct Case {
        const wchar_t* separator;
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    };
    // The separator is matched as a whole: in "a::b:c::::d" the single colon stays inside "b:c",
    // and the four colons are two separators whose empty run is dropped. An empty separator leaves
    // the text in one piece.
    const Case cases[] = {
        {L"\\", L"C:\\x\\\\b.pls", {L"C:", L"x", L"b.pls"}},
        {L"\\", L"", {}},
        {L"\\", L"\\\\", {}},
        {L"\\", L"\\lead\\trail\\", {L"lead", L"trail"}},
        {L"\\", L"b.pls", {L"b.pls"}},
        {L"::", L"a::b:c::::d", {L"a", L"b:c", L"d"}},
        {L"", L"no separator", {L"no separator"}},
    };
    for (const Case& c : cases) {
        CStringArray pieces;
        // The old entry must be gone afterwards; if SplitString appended to the array, got would
        // hold one piece too many at the front.
        pieces.Add(L"left over from before");
        int count = SplitString(c.separator, c.text, pieces);
        std::vector<std::wstring> got;
        for (INT_PTR i = 0; i < pieces.GetSize(); ++i) got.push_back(pieces[i].GetString());
        EXPECT_EQ(static_cast<int>(c.pieces.size()), count) << std::wstring(c.text).size();
        EXPECT_EQ(c.pieces, got);
        // A path's file name is its last piece.
        if (std::wstring(c.separator) == L"\\") {
            EXPECT_EQ(c.pieces.empty() ? L"" : c.pieces.back(), FileNameOfPath(c.text).GetString()) << c.text;
        }
    }
}

TEST(TempFolder, BelowTheHostDirectory)
{
    g_hostDir = L"C:\\A";
    EXPECT_STREQ(L"C:\\A\\vek_ap\\Tmp\\", GetTempFolder());
    // With no host directory the path starts with a backslash, which Windows takes from the root
    // of the current drive.
    g_hostDir = L"";
    EXPECT_STREQ(L"\\vek_ap\\Tmp\\", GetTempFolder());
    EXPECT_STREQ(L"ab", JoinStrings(L"a", L"b"));
}

// The second call has forward slashes and no trailing separator, so it counts four levels instead
// of five. Levels that already exist are counted too.
TEST_F(Workspace, CreatesEveryLevelFromTheTop)
{
    // C:, C:/twsN, vek_ap, Tmp, and the full folder once more for the trailing separator.
    EXPECT_EQ(5, CreateFolderPath((base + L"\\vek_ap\\Tmp\\").c_str()));
    EXPECT_TRUE(Exists(base + L"\\vek_ap\\Tmp"));
    // Existing levels cost nothing.
    EXPECT_EQ(4, CreateFolderPath((base + L"/vek_ap/Tmp").c_str()));
}

TEST_F(Workspace, ALevelWithADotIsNotCreatedButStaysInThePath)
{
    std::wstring dotted = base + L"\\Host 4.2";
    // Counts C:, twsN and vek_ap, but not the dotted level. vek_ap counts although its parent is
    // missing, so the result is the number of levels tried, not of folders made.
    EXPECT_EQ(3, CreateFolderPath((dotted + L"\\vek_ap").c_str()));
    EXPECT_FALSE(Exists(dotted));
    MakeDir(dotted);
    EXPECT_EQ(3, CreateFolderPath((dotted + L"\\vek_ap").c_str()));
    EXPECT_TRUE(Exists(dotted + L"\\vek_ap"));
}

TEST_F(Workspace, OddPathsAreHarmless)
{
    SetCurrentDirectoryW(base.c_str());
    EXPECT_EQ(1, CreateFolderPath(L"plain"));
    EXPECT_TRUE(Exists(base + L"\\plain"));
    EXPECT_EQ(0, CreateFolderPath(L"file.pls"));
    EXPECT_FALSE(Exists(base + L"\\file.pls"));

    // Far beyond 260 characters: whatever the file system makes of it, nothing outside is touched
    // and the tree can be removed again.
    std::wstring longPath = base;
    // These 40 levels plus C: and twsN make the 42 expected below. They add 10 * 8 + 30 * 9 = 350
    // characters to the path.
    for (int i = 0; i < 40; ++i) longPath += L"\\level_" + std::to_wstring(i);
    ASSERT_GT(longPath.size(), 300u);
    MakeFile(base + L"\\keep.txt");
    EXPECT_EQ(42, CreateFolderPath(longPath.c_str()));
    DeleteFolderTree(longPath.c_str());
    EXPECT_TRUE(Exists(base + L"\\keep.txt"));
    EXPECT_TRUE(Exists(base + L"\\plain"));
}

TEST_F(Workspace, DeletingNothingReturnsZero)
{
    MakeFile(base + L"\\keep.txt");
    EXPECT_EQ(0, DeleteFolderTree(L""));
    EXPECT_EQ(0, DeleteFolderTree((base + L"\\vek_ap\\Tmp\\").c_str()));
    EXPECT_EQ(0, DeleteFolderTree(L"\\\\"));
    // A bare drive root must not be emptied; keep.txt lies on that drive and would be lost with
    // it.
    EXPECT_EQ(0, DeleteFolderTree(L"C:\\"));
    EXPECT_TRUE(Exists(base + L"\\keep.txt"));
}

TEST_F(Workspace, DeletesTheWorkspaceAndItsEmptyParent)
{
    std::wstring tmp = MakeWorkspace();
    MakeFile(base + L"\\beside.txt");
    EXPECT_NE(0, DeleteFolderTree((tmp + L"\\").c_str()));
    EXPECT_FALSE(Exists(tmp));
    EXPECT_FALSE(Exists(base + L"\\vek_ap"));
    EXPECT_TRUE(Exists(base + L"\\beside.txt"));
}

TEST_F(Workspace, KeepsAParentThatHoldsMore)
{
    std::wstring tmp = MakeWorkspace();
    MakeFile(base + L"\\vek_ap\\keep.txt");
    MakeDir(base + L"\\vek_ap\\Other");
    MakeFile(base + L"\\vek_ap\\Other\\x.pls");
    // Zero although Tmp is gone: the result is nonzero in these tests when the parent vek_ap could
    // be removed as well, and here keep.txt and Other hold it.
    EXPECT_EQ(0, DeleteFolderTree((base + L"/vek_ap/Tmp/").c_str()));
    EXPECT_FALSE(Exists(tmp));
    EXPECT_TRUE(Exists(base + L"\\vek_ap\\keep.txt"));
    EXPECT_TRUE(Exists(base + L"\\vek_ap\\Other\\x.pls"));
}

TEST_F(Workspace, ARelativeNameIsFoundInTheCurrentFolder)
{
    std::wstring tmp = MakeWorkspace();
    MakeFile(base + L"\\vek_ap\\keep.txt");
    SetCurrentDirectoryW((base + L"\\vek_ap").c_str());
    DeleteFolderTree(L"Tmp");
    EXPECT_FALSE(Exists(tmp));
    EXPECT_TRUE(Exists(base + L"\\vek_ap\\keep.txt"));
}

TEST_F(Workspace, AFileHeldOpenKeepsItsFolders)
{
    std::wstring tmp = MakeWorkspace();
    // Share mode 0 makes a deletion of a.pls fail while the handle is open. The rest of the
    // workspace must still go, so one locked file does not stop the clean-up.
    HANDLE held = CreateFileW((tmp + L"\\a.pls").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(0, DeleteFolderTree((tmp + L"\\").c_str()));
    EXPECT_TRUE(Exists(tmp + L"\\a.pls"));
    EXPECT_FALSE(Exists(tmp + L"\\b.ulcad"));
    EXPECT_FALSE(Exists(tmp + L"\\sub"));
    EXPECT_TRUE(Exists(base + L"\\vek_ap"));
    CloseHandle(held);
    // Once the handle is closed, a second call finishes the job and takes the empty parent along.
    EXPECT_NE(0, DeleteFolderTree((tmp + L"\\").c_str()));
    EXPECT_FALSE(Exists(base + L"\\vek_ap"));
}

TEST_F(Workspace, AnEmptyHostDirectoryGivesAFolderOnTheCurrentDrive)
{
    SetCurrentDirectoryW(base.c_str());
    // The test creates and deletes this folder at the root of the drive, so it must not run when
    // the folder was there before.
    if (Exists(L"C:\\vek_ap")) GTEST_SKIP() << "C:\\vek_ap belongs to someone else";
    g_hostDir = L"";
    CString folder = GetTempFolder();
    CreateFolderPath(folder);
    EXPECT_TRUE(Exists(L"C:\\vek_ap\\Tmp"));
    DeleteFolderTree(folder);
    EXPECT_FALSE(Exists(L"C:\\vek_ap"));
    EXPECT_TRUE(Exists(base));
}
