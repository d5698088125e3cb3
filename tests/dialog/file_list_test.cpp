// The drawing file list: files picked in the real file-open dialog, never twice, removed all or
// by selection, and handed over in list order.
#include "dialog/dialog_fixture.h"

#include <algorithm>

#include "dialog/picked_file_check.h"
#include "dialog/resource.h"
#include "emulator/protocol/host_protocol_api.h"
#include "support/session.h"

namespace {

// The backslash is dropped too, so a file in a drive root gives "C:" and not "C:\\", the form the
// drive root test expects in the list.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// Makes another spelling of the same file, to try the list's check for duplicates without regard
// to case.
std::wstring Upper(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(towupper(c)); });
    return text;
}

void ExpectSamePaths(const std::vector<std::wstring>& actual, const std::vector<std::wstring>& expected)
{
    // Stops here on different lengths, since the loop indexes both vectors by the expected size.
    // Order counts, case does not.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(SamePath(actual[i], expected[i])) << i;
    }
}

// ListRow compares exactly, so rows checked against these must match in case and order as well.
std::vector<ListRow> RowsOf(const std::vector<std::wstring>& paths)
{
    std::vector<ListRow> rows;
    for (const std::wstring& p : paths) rows.push_back({NameOf(p), FolderOf(p)});
    return rows;
}

} // namespace

TEST_F(DialogTest, PickedFilesAreListedInPickOrderAndNeverTwice)
{
    std::wstring a = MakeFile(L"a.pls"), b = MakeFile(L"b.pls"), c = MakeFile(L"c.ulcad");

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        Act(dialog, {L"add", b, a});
        EXPECT_EQ(Rows(dialog), RowsOf({b, a}));
        // Listed already, also when the case differs: only c is new.
        Act(dialog, {L"add", Upper(a), c, b});
        // Of the second pick a and b are listed already, so only c is appended. The exact
        // comparison also shows that a keeps the spelling of its first pick and is not replaced by
        // the upper-case one.
        EXPECT_EQ(Rows(dialog), RowsOf({b, a, c}));
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.paths, (std::vector<std::wstring>{b, a, c}));
    EXPECT_EQ(outcome.names, (std::vector<std::wstring>{L"b.pls", L"a.pls", L"c.ulcad"}));
}

TEST_F(DialogTest, FolderOfFirstPickedFileIsWhereTheNextPickStarts)
{
    // Both folders get a z.pls, so the bare name picked later exists in either one and the folder
    // of the new row tells where the file dialog started.
    std::wstring x = MakeFile(L"one\\x.pls"), y = MakeFile(L"two\\y.pls");
    MakeFile(L"two\\z.pls");
    MakeFile(L"one\\z.pls");

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        Act(dialog, {L"add", x, y});
        // Nothing new in this pick, but it started from folder two.
        Act(dialog, {L"add", Upper(y)});
        EXPECT_EQ(Rows(dialog).size(), 2u);
        // A bare name is taken from the folder the file dialog starts in.
        Act(dialog, {L"add", L"z.pls"});
        std::vector<ListRow> rows = Rows(dialog);
        // A failure here leaves only the callback, before "ok" is reached; RunDialog then cancels
        // the dialog, so the test does not hang.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_TRUE(SamePath(rows[2].folder, FolderOf(y)));
        // A cancelled pick changes nothing.
        Act(dialog, {L"add-cancel"});
        EXPECT_EQ(Rows(dialog), rows);
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_TRUE(SamePath(outcome.folderName, FolderOf(y)));
    EXPECT_TRUE(SamePath(StoredText(L"FolderName").value_or(L""), FolderOf(y)));
    ExpectSamePaths(outcome.paths, {x, y, FolderOf(y) + L"\\z.pls"});
}

TEST_F(DialogTest, DeletingSelectedRowsKeepsTheOthersInOrder)
{
    std::vector<std::wstring> files = {MakeFile(L"r0.pls"), MakeFile(L"r1.pls"), MakeFile(L"r2.pls"),
                                       MakeFile(L"r3.pls")};

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        Act(dialog, {L"add", files[0], files[1], files[2], files[3]});
        // Without row numbers the selection is empty, and deleting it must leave all four rows.
        Act(dialog, {L"select"});
        Act(dialog, {L"delete-selected"});
        EXPECT_EQ(Rows(dialog).size(), 4u);

        Act(dialog, {L"select", L"0", L"2"});
        Act(dialog, {L"delete-selected"});
        // Rows 0 and 2 are meant as numbered before the deletion. If row 0 went first and index 2
        // were then used unchanged, r3 would go instead of r2 and the list would be r1, r2.
        EXPECT_EQ(Rows(dialog), RowsOf({files[1], files[3]}));
        // Two rows remain, 0 and 1, so 2 is the first number out of range.
        Refused(dialog, {L"select", L"2"});
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.paths, (std::vector<std::wstring>{files[1], files[3]}));
    EXPECT_EQ(outcome.names, (std::vector<std::wstring>{L"r1.pls", L"r3.pls"}));
}

TEST_F(DialogTest, DeletingAllEmptiesTheListAndFilesCanBeAddedAgain)
{
    std::wstring a = MakeFile(L"a.pls"), b = MakeFile(L"b.pls");

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        // Deleting all from a list that is still empty must be possible as well.
        Act(dialog, {L"delete-all"});
        EXPECT_TRUE(Rows(dialog).empty());
        Act(dialog, {L"add", a, b});
        Act(dialog, {L"delete-all"});
        EXPECT_TRUE(Rows(dialog).empty());
        // b was listed before the deletion, so this fails if the check for duplicates still
        // remembers removed files.
        Act(dialog, {L"add", b});
        EXPECT_EQ(Rows(dialog), RowsOf({b}));
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.paths, (std::vector<std::wstring>{b}));
}

TEST_F(DialogTest, FileInADriveRootShowsTheDriveAsItsFolder)
{
    // Being absolute, these paths bypass the test's folder; TearDown removes the files through the
    // list that MakeFile keeps.
    std::wstring root = MakeFile(L"C:\\tilomer_dialog_root.pls");
    MakeFile(L"C:\\tilomer_dialog_root2.pls");

    DialogOutcome first = RunDialog([&](HWND dialog) {
        Act(dialog, {L"add", root});
        EXPECT_EQ(Rows(dialog), (std::vector<ListRow>{{L"tilomer_dialog_root.pls", L"C:"}}));
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(first.result, IDOK);
    EXPECT_EQ(first.paths, (std::vector<std::wstring>{root}));
    // The second run depends on this stored value, as nothing clears the settings between two runs
    // of one test.
    EXPECT_EQ(StoredText(L"FolderName"), std::wstring(L"C:"));

    // The next file dialog is given "C:" to start in.
    DialogOutcome second = RunDialog([&](HWND dialog) {
        // The bare name is found only if "C:" leads the file dialog to the root of the drive.
        Act(dialog, {L"add", L"tilomer_dialog_root2.pls"});
        Act(dialog, {L"ok"});
    });
    ExpectSamePaths(second.paths, {L"C:\\tilomer_dialog_root2.pls"});
}

TEST_F(DialogTest, AFileThatDoesNotExistIsRefusedByTheFileDialog)
{
    std::wstring a = MakeFile(L"a.pls");

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        Refused(dialog, {L"add", Folder() + L"\\missing.pls"});
        EXPECT_TRUE(Rows(dialog).empty());
        // A refused pick must leave the composition dialog usable, so a valid one follows in the
        // same run.
        Act(dialog, {L"add", a});
        Act(dialog, {L"ok"});
    });
    EXPECT_EQ(outcome.paths, (std::vector<std::wstring>{a}));
}

TEST_F(DialogTest, HundredsOfFilesPerPickAndMoreThan999InTheList)
{
    std::vector<std::wstring> files;
    for (int i = 0; i < 1001; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"d%04d.pls", i);
        files.push_back(MakeFile(name));
    }
    // The picks give the files in an order of their own, not sorted by name.
    std::vector<std::wstring> picked(files.rbegin(), files.rend());

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        std::vector<std::wstring> first = {L"add"}, second = {L"add"}, third = {L"add"};
        first.insert(first.end(), picked.begin(), picked.begin() + 400);
        // Starts 50 files before the end of the first pick: 350 to 399 are listed already, so this
        // pick of 400 adds 350. With the last 251 files the list reaches 400 + 350 + 251 = 1001.
        second.insert(second.end(), picked.begin() + 350, picked.begin() + 750);
        third.insert(third.end(), picked.begin() + 750, picked.end());
        Act(dialog, first);
        EXPECT_EQ(Rows(dialog).size(), 400u);
        Act(dialog, second);
        Act(dialog, third);
        EXPECT_EQ(Rows(dialog), RowsOf(picked));
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.paths, picked);
}

TEST_F(DialogTest, NineHundredNinetyNineFilesInOnePickAfterTheListedOnes)
{
    std::vector<std::wstring> files;
    for (int i = 0; i < 999; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"p%04d.pls", i);
        files.push_back(MakeFile(name));
    }
    // One pick of all of them, in an order of its own, two of them listed before and one of those
    // given in other case.
    std::vector<std::wstring> picked(files.rbegin(), files.rend());
    // picked is files reversed, so files[10] sits at index 998 - 10 = 988. It is listed beforehand
    // in its own spelling and must be recognised in upper case.
    picked[998 - 10] = Upper(files[10]);
    // The two files listed first keep their places at the top; the other 997 follow in pick order,
    // which makes 999.
    std::vector<std::wstring> expected = {files[500], files[10]};
    for (const std::wstring& file : std::vector<std::wstring>(files.rbegin(), files.rend())) {
        if (file != files[500] && file != files[10]) expected.push_back(file);
    }

    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        Act(dialog, {L"add", files[500], files[10]});
        std::vector<std::wstring> all = {L"add"};
        all.insert(all.end(), picked.begin(), picked.end());
        Act(dialog, all);
        EXPECT_EQ(Rows(dialog), RowsOf(expected));
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.paths, expected);
    EXPECT_EQ(outcome.names.size(), 999u);
}

// What the file dialog hands back is taken only when it names the file picked; the file dialog
// cuts longer paths to 259 characters.
TEST_F(DialogTest, PickedPathsAreTakenOnlyWhenTheyNameTheFilePicked)
{
    // A folder that leaves room for names up to a path of 259 characters and more.
    std::wstring deep = Folder() + L"\\" + std::wstring(200 - Folder().size() - 1, L'f');
    // deep is filled up to 200 characters, so for length 259 the name gets 259 - 200 - 1 - 4 = 54
    // letters, the 1 being the backslash and the 4 the extension. The sizes are unsigned, so
    // length must be at least 205.
    auto ofLength = [&](size_t length, wchar_t letter) {
        return deep + L"\\" + std::wstring(length - deep.size() - 1 - 4, letter) + L".pls";
    };
    std::wstring genuine = MakeFile(ofLength(259, L'g'));
    std::wstring cut = MakeFile(ofLength(259, L'c'));
    // With this file of 260 characters present, the 259 characters of cut could be the shortened
    // form of its path. That is why cut is refused although a file of exactly that name exists.
    MakeFile(cut + L"x");
    std::wstring plain = MakeFile(L"a.pls");
    // A folder with a drawing's extension shows that existing is not enough: the path has to name
    // a file.
    CreateDirectoryW((Folder() + L"\\folder.pls").c_str(), nullptr);
    struct Case {
        std::wstring path;
        PickedFile expected;
    } cases[] = {
        {plain, PickedFile::Accepted},
        {genuine, PickedFile::Accepted},
        {cut, PickedFile::TooLong},                       // a longer name begins with it
        {ofLength(259, L'm'), PickedFile::TooLong},        // no such file: the rest was cut
        {cut + L"x", PickedFile::TooLong},                 // longer than the system hands back
        {Folder() + L"\\missing.pls", PickedFile::NotFound},
        {Folder() + L"\\folder.pls", PickedFile::NotFound},
        {Folder() + L"\\?.pls", PickedFile::NotFound},
    };
    // The case with "?" would match a.pls in the same folder if the path were looked up as a
    // pattern, so it has to come out as NotFound.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.path));
        EXPECT_EQ(CheckPickedFile(c.path.c_str()), c.expected);
    }
}

TEST(RefusedFiles, OneMessageNamesTheFirstFiveAndCountsTheRest)
{
    // Boxes shown by earlier tests in this process would otherwise be part of the comparison
    // below.
    VekHostClearTranscript();
    CStringArray few, many;
    few.Add(L"C:\\a.pls");
    for (int i = 0; i < 7; ++i) {
        CString path;
        path.Format(L"C:\\d\\%d.pls", i);
        many.Add(path);
    }
    // An empty list must show no box: three calls are made, but the transcript is expected to hold
    // two entries.
    ReportRefusedFiles(PickedFile::NotFound, CStringArray());
    ReportRefusedFiles(PickedFile::NotFound, few);
    // Seven paths are refused: 0.pls to 4.pls are named and the last line counts the remaining 7 -
    // 5 = 2.
    ReportRefusedFiles(PickedFile::TooLong, many);
    // The transcript shows a line break as a backslash followed by n, hence the doubled
    // backslashes in the expected text.
    EXPECT_EQ(VekHostTranscript(),
              (std::vector<std::wstring>{
                  L"box: 선택한 파일을 찾을 수 없습니다.\\n다음 파일은 추가하지 않았습니다.\\nC:\\a.pls",
                  L"box: 선택한 파일의 경로가 한계초과(259자 이하)입니다.\\n다음 파일은 추가하지 않았습니다."
                  L"\\nC:\\d\\0.pls\\nC:\\d\\1.pls\\nC:\\d\\2.pls\\nC:\\d\\3.pls\\nC:\\d\\4.pls\\n외 2개",
              }));
}
