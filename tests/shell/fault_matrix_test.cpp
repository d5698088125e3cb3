// Faults a batch meets (its files and folders, typed numbers, insertions that fail), end to end
// through the host stand-in and the real dialog. Every row checks what the user is shown, that the host ends on the user's own drawing,
// that every drawing placed is there whole and once, that no source changed unless the pass
// rewrites it on purpose, and that nothing outside the workspace was created or deleted.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/drawing_fixture.h"
#include "support/session.h"

using testdrawing::AddSegment;
using testdrawing::Comment;
using testdrawing::Dimension;
using testdrawing::EmptyDrawing;
using testdrawing::ExpectNearBox;
using testdrawing::Json;
using testdrawing::OwnPaperExtent;
using testdrawing::PaperExtentFrom;
using testdrawing::PaperExtent;
using testdrawing::Rectangle;
using testdrawing::SetOrigin;

namespace {

const std::wstring kCannotShow = L"error: 도면을 표시할수 없습니다.";
const std::wstring kOverwrite = L"box: OverWrite Error.";
const std::wstring kCopyFailed = L"error: 도면을 정보를 저장하는데 실패하였습니다.";
const std::wstring kRowNumber = L"box: 적합한 숫자를 입력하세요(1).";
const std::wstring kContinuousNumber = L"box: 적합한 숫자를 입력하세요(2).";
const std::wstring kRowInsertFailed = L"error: 도면을 합성할수 없습니다.(도형프레임)";
const std::wstring kContinuousInsertFailed = L"error: 도면을 합성할수 없습니다.(error:277)";
const std::wstring kTitleInsertFailed = L"error: 도면을 합성할수 없습니다.(표제프레임)";
const std::wstring kTitleScaleFailed = L"error: 형상의 스케일을 조정할 수 없습니다.(error:1)";
const std::wstring kDimensionUnreadable = L"error: 치수정보를 확인할수 없습니다.(error:0)";
const std::wstring kContinuousWarning =
    L"box: 현재 선택한 배치 방식은 ULMORA가 활성화되어 있어야 정상 작동됩니다.\\n작업을 마칠때까지 "
    L"다른 동작을 하지 마세요.";

// A sheet: a figure rectangle `width` wide with a dimension and a comment, and a title block,
// both frames at the given origins.
Json Sheet(double width, double scale, double frameScale = 1.0, double o1x = 0.0, double o2y = 0.0)
{
    Json d = EmptyDrawing(scale, frameScale);
    SetOrigin(d, 1, o1x, 0.0);
    SetOrigin(d, 2, 0.0, o2y);
    AddSegment(d, 1, 0, Json::array({Rectangle(0, 0, width, 50)}));
    AddSegment(d, 1, 1, Json::array({Dimension(1, Json::array({0, 0}), Json::array({width, 0}), Json::array({0, -10}))}));
    AddSegment(d, 2, 2, Json::array({Comment("title", 2, 2)}));
    AddSegment(d, 2, 0, Json::array({Rectangle(0, 0, 30, 10)}));
    return d;
}

// A sheet whose dimension segment also holds a line: the host cannot read that element as a
// dimension, so rescaling the inserted dimensions fails once the drawing is in.
Json BrokenDimensionSheet()
{
    Json d = Sheet(100, 0.25, 1.0, 5.0, 5.0);
    AddSegment(d, 1, 1, Json::array({testdrawing::Line(0, 0, 10, 10)}));
    return d;
}

// A sheet at frame scale 4 whose title frame also holds a line near the largest double, kept out
// of the measurement: scaled by 4 / 2 into a drawing of frame scale 2 it would leave the doubles,
// so the host refuses to scale the title frame once both frames are in.
Json UnscalableTitleSheet()
{
    Json d = Sheet(100, 0.25, 4.0, 5.0, 5.0);
    AddSegment(d, 2, 0, Json::array({testdrawing::Line(1e308, 0, 1e308, 10)}), Json::array({5}));
    return d;
}

// Every file and folder below a folder, by path relative to it, with a file's bytes.
using Tree = std::map<std::wstring, std::string>;

void ReadTree(const std::wstring& folder, const std::wstring& relative, Tree& tree)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        std::wstring key = relative.empty() ? name : relative + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[key + L"\\"] = "";
            ReadTree(path, key, tree);
        } else {
            tree[key] = ReadBytes(path);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// What lies below ROOT outside the workspace and the session's own files.
Tree Outside(const HostCase& host)
{
    Tree all;
    ReadTree(host.Root(), L"", all);
    std::wstring workspace = host.WorkspaceDir().substr(host.Root().size() + 1) + L"\\";
    Tree kept;
    for (const auto& [path, bytes] : all) {
        if (path.compare(0, workspace.size(), workspace) == 0) continue;
        if (path.compare(0, 4, L"out\\") == 0) continue;
        if (path == L"session.vks" || path.compare(0, 11, L"transcript-") == 0 ||
            path.compare(0, 7, L"output-") == 0)
            continue;
        kept[path] = bytes;
    }
    return kept;
}

std::wstring Relative(const HostCase& host, const std::string& path)
{
    return host.Path(path).substr(host.Root().size() + 1);
}

// The user's own segments of a dump (those that came from no file), without their numbers.
Json OwnSegments(const Json& dump)
{
    Json own = Json::array();
    for (Json s : testdrawing::SegmentsFromSource(dump, L"")) {
        s.erase("id");
        own.push_back(s);
    }
    return own;
}

// The title block's rectangle relative to the lower-left corner of the figure's, on paper: of
// the drawing's own segments, or of those inserted from a file whose path ends with `source`.
PaperExtent TitleAgainstFigure(const Json& drawing, const std::string& source = "")
{
    PaperExtent figure = source.empty() ? OwnPaperExtent(drawing, 1) : PaperExtentFrom(drawing, 1, source);
    PaperExtent title = source.empty() ? OwnPaperExtent(drawing, 2) : PaperExtentFrom(drawing, 2, source);
    return PaperExtent{title.xmin - figure.xmin, title.ymin - figure.ymin, title.xmax - figure.xmin,
                       title.ymax - figure.ymin};
}

// A handle that another process keeps on a file while the session runs.
class HeldFile {
public:
    HeldFile(const std::wstring& path, DWORD access, DWORD share)
        : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(INVALID_HANDLE_VALUE, handle_) << "cannot hold " << Utf8FromWide(path);
    }
    ~HeldFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE handle_;
};

// Deletes a file as soon as the dialog's OK has stored the settings, and puts a folder of the
// same name in its place if asked: the file is gone after it was picked and before the batch
// reads it. (The file dialog itself takes no folder for a file.)
class DeleteAtOk {
public:
    DeleteAtOk(const std::wstring& path, bool folderInstead)
        : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        // With every setting stored the dialog writes nothing when it opens, only at OK.
        settings_key::SetString(L"ARRANGE", L"1");
        settings_key::SetString(L"DIR", L"0");
        settings_key::SetString(L"FolderName", L"C:\\");
        settings_key::SetString(L"m_isFigureFirst", L"2");
        RegOpenKeyExW(HKEY_CURRENT_USER, settings_key::kKey, 0, KEY_NOTIFY, &key_);
        RegNotifyChangeKeyValue(key_, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event_, TRUE);
        watcher_ = std::thread([this, path, folderInstead] {
            WaitForSingleObject(event_, INFINITE);
            if (stop_) return;
            deleted_ = DeleteFileW(path.c_str()) != 0;
            if (folderInstead) deleted_ = deleted_ && CreateDirectoryW(path.c_str(), nullptr);
        });
    }
    ~DeleteAtOk() { Deleted(); }
    DeleteAtOk(const DeleteAtOk&) = delete;
    DeleteAtOk& operator=(const DeleteAtOk&) = delete;

    // Whether the file was deleted at OK; the watch ends.
    bool Deleted()
    {
        if (watcher_.joinable()) {
            stop_ = true;
            SetEvent(event_);
            watcher_.join();
            RegCloseKey(key_);
            CloseHandle(event_);
        }
        return deleted_;
    }

private:
    HANDLE event_;
    HKEY key_ = nullptr;
    std::thread watcher_;
    std::atomic<bool> stop_{false};
    bool deleted_ = false;
};

enum class Hold { None, ReadShared, Exclusive, DeleteAtOk, FolderAtOk };

// One case: the user's drawing, the batch and its settings, what follows the dialog, and what
// the user must see.
struct Row {
    Row(std::string what, std::vector<std::string> files, int scalePolicy, int placement)
        : name(std::move(what)), batch(std::move(files)), policy(scalePolicy), arrange(placement)
    {
    }
    Row& HostIn(std::wstring folder) { hostFolder = std::move(folder); return *this; }
    Row& UserDrawing(std::string path) { user = std::move(path); return *this; }
    Row& Then(std::string lines) { after = std::move(lines); return *this; }
    // Every box and error shown, in this order, each as often as it is listed; unless Goes(),
    // the command ends right after the last.
    Row& Shows(std::vector<std::wstring> lines) { shown = std::move(lines); return *this; }
    Row& Goes() { endsAfterShown = false; return *this; }
    Row& Composes(int drawings) { placed = drawings; return *this; }
    Row& Rewrites(std::vector<std::string> files) { rewritten = std::move(files); return *this; }
    Row& Holds(Hold how, std::string file) { hold = how; held = std::move(file); return *this; }
    Row& Prepare(std::function<void(HostCase&)> step) { prepare = std::move(step); return *this; }
    Row& UserSheet(Json sheet) { userSheet = std::move(sheet); return *this; }
    // Refused at the end button, before the dialog opens.
    Row& RefusedBeforeTheDialog() { beforeDialog = true; return *this; }
    // Every drawing placed has its title block beside its figure as in its source.
    Row& TitlesBesideFigures() { titlesChecked = true; return *this; }

    std::string name;
    std::vector<std::string> batch;
    int policy;
    int arrange;
    std::wstring hostFolder = L"host";
    std::string user = "d/host.pls";
    std::string after;
    std::vector<std::wstring> shown;
    bool endsAfterShown = true;
    int placed = 0; // drawings of the batch in the composed drawing
    std::vector<std::string> rewritten;
    Hold hold = Hold::None;
    std::string held;
    std::function<void(HostCase&)> prepare;
    Json userSheet = Sheet(10, 0.5, 2.0, 3.0, -4.0);
    bool beforeDialog = false;
    bool titlesChecked = false;
};

std::string FileNameOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return name;
}

// Each drawing of the composed drawing is there whole and once: as many segments came from it
// as its sheet holds. Drawings are told apart by file name, which the workspace copies keep as
// long as the names of the batch differ.
void ExpectEachPlacedWholeAndOnce(const std::map<std::string, Json>& sources, const Json& composed)
{
    std::map<std::string, size_t> sheetSegments;
    for (const auto& [file, drawing] : sources)
        if (!sheetSegments.emplace(FileNameOf(file), testdrawing::DumpSegments(drawing).size()).second) return;
    std::map<std::string, size_t> placedSegments;
    for (const Json& s : testdrawing::DumpSegments(composed))
        if (s.contains("source") && s["source"].is_string()) ++placedSegments[FileNameOf(s["source"].get<std::string>())];
    for (const auto& [name, count] : placedSegments) {
        auto sheet = sheetSegments.find(name);
        if (sheet == sheetSegments.end()) {
            ADD_FAILURE() << "placed from a file not in the batch: " << name;
            continue;
        }
        EXPECT_EQ(sheet->second, count) << name << ": segments placed, against those of its sheet";
    }
}

// The number of batch files that segments of the dump came from.
int PlacedDrawings(const Json& dump)
{
    std::vector<std::string> sources;
    for (const Json& s : testdrawing::DumpSegments(dump)) {
        if (!s.contains("source") || !s["source"].is_string()) continue;
        std::string from = s["source"].get<std::string>();
        if (std::find(sources.begin(), sources.end(), from) == sources.end()) sources.push_back(from);
    }
    return static_cast<int>(sources.size());
}

std::string Script(const Row& row)
{
    std::string add;
    for (const std::string& f : row.batch) add += " \"" + f + "\"";
    const std::string opening = "open \"" + row.user + "\"\ndump out/before.json\nstart\nend\n";
    if (row.beforeDialog) return opening + "dump out/after.json\n";
    return opening + "dialog delete-all\ndialog add" + add +
           "\ndialog policy " + std::to_string(row.policy) + "\ndialog arrange " + std::to_string(row.arrange) +
           "\ndialog ok\n" + row.after + "dump out/after.json\n";
}

void RunRow(const Row& row)
{
    SCOPED_TRACE(row.name);
    settings_key::DeleteKey();
    HostCase host(row.hostFolder);
    host.WriteJson(row.user, row.userSheet);
    for (const std::string& f : row.batch)
        if (!host.Exists(f)) host.WriteJson(f, Sheet(100, 0.25, 1.0, 5.0, 5.0));
    if (row.prepare) row.prepare(host);
    CreateDirectoryW(host.Path("out").c_str(), nullptr);

    const Tree before = Outside(host);
    // The files picked and the user's drawing, wherever they lie.
    std::map<std::string, std::string> picked;
    for (const std::string& f : row.batch) picked[f] = ReadBytes(host.Path(f));
    picked[row.user] = ReadBytes(host.Path(row.user));
    std::map<std::string, Json> sources;
    for (const std::string& f : row.batch) sources[f] = host.ReadJson(f);
    std::unique_ptr<HeldFile> held;
    std::unique_ptr<DeleteAtOk> deleter;
    if (row.hold == Hold::ReadShared) held.reset(new HeldFile(host.Path(row.held), GENERIC_READ, FILE_SHARE_READ));
    if (row.hold == Hold::Exclusive) held.reset(new HeldFile(host.Path(row.held), GENERIC_READ | GENERIC_WRITE, 0));
    if (row.hold == Hold::DeleteAtOk || row.hold == Hold::FolderAtOk)
        deleter.reset(new DeleteAtOk(host.Path(row.held), row.hold == Hold::FolderAtOk));

    SessionResult run = host.Run(Script(row));
    held.reset();
    ASSERT_EQ(0, run.exitCode) << run.Report();
    if (deleter) {
        EXPECT_TRUE(deleter->Deleted()) << "the file was not deleted at OK";
    }

    // The messages, in order and each as often as listed, and the command's end right after the
    // last one.
    int at = 0;
    for (const std::wstring& line : row.shown) {
        int found = run.Find(line, at);
        EXPECT_GE(found, at) << Utf8FromWide(line) << "\n" << run.Report();
        EXPECT_EQ(std::count(row.shown.begin(), row.shown.end(), line), run.Count(line))
            << Utf8FromWide(line) << "\n" << run.Report();
        if (found < 0) return;
        at = found + 1;
    }
    if (row.endsAfterShown && !row.shown.empty()) {
        EXPECT_EQ(at, run.Find(L"done", at)) << run.Report();
    }
    EXPECT_EQ(1, run.Count(L"done")) << run.Report();
    std::vector<std::wstring> others;
    for (const std::wstring& line : run.transcript) {
        bool message = line.compare(0, 7, L"error: ") == 0 || line.compare(0, 5, L"box: ") == 0;
        if (message && line != kContinuousWarning && std::find(row.shown.begin(), row.shown.end(), line) == row.shown.end())
            others.push_back(line);
    }
    for (const std::wstring& line : others) ADD_FAILURE() << "also shown: " << Utf8FromWide(line);

    // The host ends on the user's drawing as it was, and with the batch placed if it composes.
    Json was = host.ReadJson("out/before.json");
    Json is = host.ReadJson("out/after.json");
    EXPECT_EQ(was["path"], is["path"]);
    EXPECT_EQ(was["currentFrame"], is["currentFrame"]);
    EXPECT_EQ(was["scale"], is["scale"]);
    EXPECT_EQ(was["frameScale"], is["frameScale"]);
    const bool userRewritten = std::find(row.rewritten.begin(), row.rewritten.end(), row.user) != row.rewritten.end();
    if (userRewritten) {
        ExpectNearBox(OwnPaperExtent(was, 1), OwnPaperExtent(is, 1), "the user's figure on paper");
        ExpectNearBox(OwnPaperExtent(was, 2), OwnPaperExtent(is, 2), "the user's title block on paper");
    } else {
        EXPECT_EQ(OwnSegments(was), OwnSegments(is));
    }
    EXPECT_EQ(row.placed, PlacedDrawings(is));
    ExpectEachPlacedWholeAndOnce(sources, is);
    if (row.titlesChecked) {
        for (const auto& [file, drawing] : sources) {
            std::string name = file.substr(file.find_last_of('/'));
            name[0] = '\\';
            if (PaperExtentFrom(is, 1, name).IsEmpty()) continue; // not placed
            ExpectNearBox(TitleAgainstFigure(drawing), TitleAgainstFigure(is, name), file + ": title block beside its figure");
        }
    }

    // No file picked or open is lost, and only those saved again on purpose have changed.
    for (const auto& [file, bytes] : picked) {
        if (deleter && file == row.held) continue;
        EXPECT_TRUE(host.Exists(file)) << file << " is lost";
        if (std::find(row.rewritten.begin(), row.rewritten.end(), file) == row.rewritten.end()) {
            EXPECT_TRUE(ReadBytes(host.Path(file)) == bytes) << file << " changed";
        }
    }
    EXPECT_EQ(row.placed > 0, is["modified"].get<bool>());

    // Outside the workspace only the sources rewritten on purpose have changed.
    Tree after = Outside(host);
    for (const std::string& f : row.rewritten) {
        std::wstring key = Relative(host, f);
        EXPECT_NE(picked[f], ReadBytes(host.Path(f))) << f << " is saved again";
        if (before.count(key)) after[key] = before.at(key);
    }
    if (deleter) {
        after.erase(Relative(host, row.held) + L"\\");
        after[Relative(host, row.held)] = before.at(Relative(host, row.held));
    }
    for (const auto& [path, bytes] : before) {
        auto it = after.find(path);
        if (it == after.end()) {
            ADD_FAILURE() << "deleted: " << Utf8FromWide(path);
        } else {
            EXPECT_TRUE(it->second == bytes) << "changed: " << Utf8FromWide(path);
        }
    }
    // The folders on the way to the workspace are the workspace's own.
    const std::wstring workspace = host.WorkspaceDir().substr(host.Root().size() + 1) + L"\\";
    for (const auto& [path, bytes] : after)
        if (!before.count(path) && workspace.compare(0, path.size(), path) != 0)
            ADD_FAILURE() << "created: " << Utf8FromWide(path);
}

// A batch that ends with `last`, after a dozen drawings: the file that goes at OK is read well
// after the deletion, whatever the host does between the lines of the session.
std::vector<std::string> Before(const std::string& last)
{
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back("d/m" + std::to_string(i) + ".pls");
    files.push_back(last);
    return files;
}

std::string Digits(int count, char first = '1')
{
    return std::string(1, first) + std::string(count - 1, '0');
}

class FaultMatrix : public ::testing::Test {
protected:
    void TearDown() override { settings_key::DeleteKey(); }
};

} // namespace

TEST_F(FaultMatrix, SourcesThatCannotBeReadOrSaved)
{
    const Row rows[] = {
        Row("read-only source", {"d/a.pls", "d/ro.pls"}, 1, 1)
            .Shows({kOverwrite})
            .Rewrites({"d/a.pls"})
            .Prepare([](HostCase& h) { SetFileAttributesW(h.Path("d/ro.pls").c_str(), FILE_ATTRIBUTE_READONLY); }),
        Row("write-protected source (open for reading elsewhere)", {"d/a.pls", "d/wp.pls"}, 0, 0)
            .Shows({kOverwrite})
            .Rewrites({"d/a.pls"})
            .Holds(Hold::ReadShared, "d/wp.pls"),
        Row("source locked by another process", {"d/a.pls", "d/locked.pls"}, 2, 0)
            .Shows({kCannotShow})
            .Holds(Hold::Exclusive, "d/locked.pls"),
        Row("source missing after the pick", Before("d/gone.pls"), 2, 1)
            .Then("point 0 0\n")
            .Shows({kCannotShow})
            .Holds(Hold::DeleteAtOk, "d/gone.pls"),
        Row("corrupt source", {"d/a.pls", "d/broken.pls"}, 0, 1)
            .Shows({kCannotShow})
            .Rewrites({"d/a.pls"})
            .Prepare([](HostCase& h) { h.WriteText("d/broken.pls", "{\"format\": \"no drawing"); }),
        Row("zero-byte source", {"d/a.pls", "d/empty.pls"}, 2, 0)
            .Shows({kCannotShow})
            .Prepare([](HostCase& h) { h.WriteText("d/empty.pls", ""); }),
    };
    for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrix, FoldersAndPathsOfTheHostAndTheSources)
{
    const Row rows[] = {
        Row("folder named like a drawing", Before("d/folder.pls"), 2, 1)
            .Then("point 0 0\n")
            .Shows({kCannotShow})
            .Holds(Hold::FolderAtOk, "d/folder.pls"),
        Row("Korean paths", {"도면/가.pls", "도면/나 도면.ulcad"}, 0, 1)
            .HostIn(L"프로그램\\호스트")
            .UserDrawing("도면/사용자 도면.pls")
            .Then("point 0 0\n")
            .Composes(2)
            .Rewrites({"도면/가.pls", "도면/나 도면.ulcad"}),
        Row("long source paths", {"d/" + std::string(180, 'x') + "/a.pls", "d/" + std::string(180, 'y') + "/a.pls"}, 1, 0)
            .Then("point 0 0\npoint 0 1000\n")
            .Composes(2)
            .Rewrites({"d/" + std::string(180, 'x') + "/a.pls", "d/" + std::string(180, 'y') + "/a.pls"}),
        Row("unwritable workspace, figure-frame copies", {"d/a.pls"}, 2, 0)
            .Shows({L"box: OverWrite Error.(2)"})
            .Prepare([](HostCase& h) { h.WriteText("host/vek_ap", "in the way"); }),
        Row("unwritable workspace, converted copies", {"d/a.pls"}, 0, 0)
            .Shows({kCopyFailed})
            .Rewrites({"d/a.pls"})
            .Prepare([](HostCase& h) { h.WriteText("host/vek_ap", "in the way"); }),
    };
    for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrix, TypedNumbersAndFailedInsertions)
{
    const std::string tooLong = "type " + Digits(400) + "\n";
    const std::string huge = "type " + Digits(309) + "\n"; // 1e308: finite, but not twice over
    const Row rows[] = {
        Row("row flow: a spacing of 400 digits is refused", {"d/a.pls", "d/b.pls"}, 2, 0)
            .Then(tooLong + "point 0 0\npoint 0 1000\n")
            .Shows({kRowNumber})
            .Goes()
            .Composes(2),
        Row("continuous flow: a spacing of 400 digits is refused", {"d/a.pls", "d/b.pls"}, 2, 1)
            .Then(tooLong + "point 0 0\n")
            .Shows({kContinuousNumber})
            .Goes()
            .Composes(2),
        // A drawing that cannot be inserted is reported, leaves nothing behind and counts as
        // placed: the flow goes on with the next one.
        Row("row flow: a drawing set beyond the doubles is passed", {"d/a.pls", "d/b.pls"}, 2, 0)
            .Then(huge + "point 1e308 0\ntype 20\npoint 0 0\n")
            .Shows({kRowInsertFailed})
            .Goes()
            .Composes(1),
        // The first drawing takes the running offset to 1e308: the two after it would go beyond.
        Row("continuous flow: drawings set beyond the doubles are passed", {"d/a.pls", "d/b.pls", "d/c.pls"}, 2, 1)
            .Then(huge + "point 0 0\n")
            .Shows({kContinuousInsertFailed, kContinuousInsertFailed})
            .Composes(1),
        // Insertions that fail after the host has inserted the drawing take it out again.
        Row("row flow: dimensions that cannot be rescaled leave nothing behind", {"d/a.pls", "d/dim.pls"}, 2, 0)
            .Prepare([](HostCase& h) { h.WriteJson("d/dim.pls", BrokenDimensionSheet()); })
            .Then("point 0 0\npoint 0 1000\n")
            .Shows({kDimensionUnreadable})
            .Composes(1),
        Row("continuous flow: dimensions that cannot be rescaled leave nothing behind", {"d/a.pls", "d/dim.pls", "d/c.pls"}, 2, 1)
            .Prepare([](HostCase& h) { h.WriteJson("d/dim.pls", BrokenDimensionSheet()); })
            .Then("point 0 0\n")
            .Shows({kDimensionUnreadable})
            .Goes()
            .Composes(2),
        // With the user's drawing at 2:1 and frame scale 1, the title frame of a drawing set at
        // x = 1e308 would land at 2e308: the figure frame is in, the title frame is refused.
        Row("manual placement: a drawing whose title frame cannot go in is passed", {"d/a.pls", "d/b.pls"}, 0, 0)
            .UserSheet(Sheet(10, 2.0, 1.0, 3.0, -4.0))
            .Then("point 1e308 0\npoint 0 0\n")
            .Shows({kTitleInsertFailed})
            .Goes()
            .Composes(1)
            .Rewrites({"d/a.pls", "d/b.pls"})
            .TitlesBesideFigures(),
        Row("automatic layout: a title frame that cannot be scaled leaves nothing behind", {"d/a.pls", "d/title.pls", "d/b.pls"}, 0, 1)
            .Prepare([](HostCase& h) { h.WriteJson("d/title.pls", UnscalableTitleSheet()); })
            .Then("point 0 0\n")
            .Shows({kTitleScaleFailed})
            .Composes(2)
            .Rewrites({"d/a.pls", "d/title.pls", "d/b.pls"}),
    };
    for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrix, TheUsersOwnFileInItsBatchOrInTheWorkspace)
{
    // The user's drawing at 1:2, frame scale 2, both frame origins off (0, 0).
    Json own = EmptyDrawing(0.5, 2.0);
    SetOrigin(own, 1, 40, -15);
    SetOrigin(own, 2, -25, 30);
    AddSegment(own, 1, 0, Json::array({Rectangle(0, 0, 120, 50)}));
    AddSegment(own, 2, 0, Json::array({Rectangle(0, 0, 30, 10)}));
    const Row rows[] = {
        Row("the open drawing in its own batch", {"d/host.pls", "d/a.pls"}, 0, 1)
            .UserSheet(own)
            .Then("point 0 0\n")
            .Composes(2)
            .Rewrites({"d/host.pls", "d/a.pls"})
            .TitlesBesideFigures(),
        Row("the user's drawing inside the workspace", {"d/a.pls"}, 0, 1)
            .UserDrawing("host/vek_ap/Tmp/mine.pls")
            .RefusedBeforeTheDialog()
            .Shows({L"box: 현재 도면이 작업폴더(vek_ap\\Tmp)에 있습니다.\\n다른 폴더에 저장하신 후에 작업하십시요!"}),
        Row("a drawing of the batch inside the workspace", {"host/vek_ap/Tmp/old.pls"}, 2, 0)
            .Shows({L"box: 작업폴더(vek_ap\\Tmp)에 있는 도면은 합성할수 없습니다.\\n다른 폴더로 옮기신 후에 작업하십시요!"}),
    };
    for (const Row& row : rows) RunRow(row);
}
