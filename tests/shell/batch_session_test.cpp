// The batch command through the host stand-in: from the end button through the dialog and the
// preparation to the hand-over, with what the user sees and what is left on disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/drawing_fixture.h"
#include "support/session.h"

using testdrawing::AddSegment;
using testdrawing::EmptyDrawing;
using testdrawing::FrameOf;
using testdrawing::ExpectNearBox;
using testdrawing::Json;
using testdrawing::PaperExtentOf;
using testdrawing::PaperExtentFrom;
using testdrawing::PaperExtent;
using testdrawing::Rectangle;
using testdrawing::SetOrigin;

namespace {

// Runs scripts of host commands against sheets generated as JSON, then checks the transcript, the
// files on disk and the dumped drawing. Sheet builds the input and BatchLines the script up to the
// dialog's OK; tests append placement points and, where they need the drawing's state, a dump.
// HostCase::Run turns the script into a SessionResult, and the positions of lines in its
// transcript prove the order of messages. The fixture gives every test its own host, but the cases
// looped inside one test share it, so a source rewritten by one case is what the next case reads.
struct Point {
    double x;
    double y;
};

const std::wstring kStartPrompt = L"prompt: 계속 진행하시려면 종료버튼을 누르세요.(종료버튼:설정창OPEN)";
const std::wstring kSpacingPrompt = L"prompt: 배치 시작점 지시, 사이간격입력 :";
const std::wstring kLayoutPrompt = L"prompt: 배치시작점지시 :";
// The doubled backslash puts a backslash and the letter n into the constant, not a line break, so
// a box of two lines is matched as a single transcript line.
const std::wstring kContinuousWarning =
    L"box: 현재 선택한 배치 방식은 ULMORA가 활성화되어 있어야 정상 작동됩니다.\\n작업을 마칠때까지 "
    L"다른 동작을 하지 마세요.";
const std::wstring kNotSaved =
    L"box: 현재 도면은 저장되어있지 않습니다. \\n저장하시거나 새창을 띄우신 후에 작업하십시요!";
const std::wstring kTooMany = L"box: 선택한 도면수량이 한계초과(갯수 < 999)입니다.";
const std::wstring kNoDrawing = L"box: 도면을 선택하셔야 합니다.";
const std::wstring kCannotShow = L"error: 도면을 표시할수 없습니다.";
const std::wstring kCopyFailed = L"error: 도면을 정보를 저장하는데 실패하였습니다.";

// A sheet whose figure rectangle is `width` wide, with a small title block, both frames at the
// given origins.
Json Sheet(double width, double scale = 1.0, Point o1 = {0, 0}, Point o2 = {0, 0}, double frameScale = 1.0)
{
    // Scale and frame scale go to the whole drawing, the origins to one frame each. Frame 1
    // carries the figure and frame 2 the title block of 30 by 10, so a figure wider than 30 sets
    // the measured width when both share an origin.
    Json d = EmptyDrawing(scale, frameScale);
    SetOrigin(d, 1, o1.x, o1.y);
    SetOrigin(d, 2, o2.x, o2.y);
    AddSegment(d, 1, 0, Json::array({Rectangle(0, 0, width, 50)}));
    AddSegment(d, 2, 0, Json::array({Rectangle(0, 0, 30, 10)}));
    return d;
}

// The lines that open the user's drawing and run the dialog with these files and settings.
std::string BatchLines(const std::vector<std::string>& files, int policy, int arrange)
{
    std::string add;
    // The first name brings the command word and later ones a space: two files give "dialog add
    // d/a.pls d/b.pls". Names are not quoted here. An empty list yields no add line at all, which
    // is how the empty batch is tested.
    for (const std::string& f : files) add += (add.empty() ? "dialog add " : " ") + f;
    if (!add.empty()) add += "\n";
    // The text ends in a newline after the OK, so callers can append points or a dump directly.
    return "open d/host.pls\nstart\nend\n" + add + "dialog policy " + std::to_string(policy) +
           "\ndialog arrange " + std::to_string(arrange) + "\ndialog ok\n";
}

// Each case has its own host folder and starts without stored settings.
class BatchSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are stored outside the host folder, so a new HostCase does not reset them.
        // They are deleted before as well as after a test, in case an earlier run stopped before
        // its TearDown.
        settings_key::DeleteKey();
        // The user's drawing has scale 0.5 and frame scale 2. Tests pick their batch sheets
        // against this pair: 0.25 with frame scale 1 forces a conversion, while 0.5 with 2 matches
        // and needs none.
        host.WriteJson("d/host.pls", Sheet(10, 0.5, {0, 0}, {0, 0}, 2.0));
    }
    void TearDown() override { settings_key::DeleteKey(); }

    // A file in the workspace left over from an earlier batch.
    void LeaveOldCopy() const { host.WriteText("host/vek_ap/Tmp/old.pls", "{}"); }
    // Asked after a run that followed LeaveOldCopy: false means that the run emptied the
    // workspace.
    bool OldCopyThere() const { return host.Exists("host/vek_ap/Tmp/old.pls"); }

    HostCase host;
};

} // namespace

TEST_F(BatchSession, EachCombinationHandsOverToItsFlow)
{
    // One source differs from the user's drawing in both scales and the other matches it, so each
    // combination meets both kinds in the same batch.
    host.WriteJson("d/a.pls", Sheet(100, 0.25));
    host.WriteJson("d/b.pls", Sheet(200, 0.5, {0, 0}, {0, 0}, 2.0));
    const struct {
        int policy;
        int arrange;
        std::wstring first; // the first thing shown after the dialog
        std::wstring prompt;
        // Arrange 0 asks for a point per drawing, hence two points for the two files; arrange 1
        // places the whole batch from one start point.
        std::string finish;
    } cases[] = {
        {2, 0, kSpacingPrompt, kSpacingPrompt, "point 0 0\npoint 500 0\n"},
        {2, 1, kContinuousWarning, kSpacingPrompt, "point 0 0\n"},
        {0, 0, L"prompt: 배치원점지시[a.pls]", L"prompt: 배치원점지시[a.pls]", "point 0 0\npoint 500 0\n"},
        {1, 0, L"prompt: 배치원점지시[a.pls]", L"prompt: 배치원점지시[a.pls]", "point 0 0\npoint 500 0\n"},
        {0, 1, kLayoutPrompt, kLayoutPrompt, "point 0 0\n"},
        {1, 1, kLayoutPrompt, kLayoutPrompt, "point 0 0\n"},
    };
    for (const auto& c : cases) {
        std::string label = "policy " + std::to_string(c.policy) + " arrange " + std::to_string(c.arrange);
        // The dump stands between the dialog's OK and the first point, so it records the drawing
        // as handed over, before anything has been placed.
        SessionResult run = host.Run(BatchLines({"d/a.pls", "d/b.pls"}, c.policy, c.arrange) +
                                     "dump handed.json\n" + c.finish);
        ASSERT_EQ(0, run.exitCode) << label << "\n" << run.Report();
        // Find gives a negative index for a missing line, so after adding 1 a miss is not above 0
        // and the assertion stops the test before the transcript is indexed with it.
        int shown = run.Find(kStartPrompt) + 1;
        ASSERT_GT(shown, 0) << label;
        EXPECT_EQ(c.first, run.transcript[shown]) << label << "\n" << run.Report();
        // Searching from the first line shown covers both shapes of the table: the prompt may be
        // that line itself or, for policy 2 with arrange 1, follow the warning.
        EXPECT_GE(run.Find(c.prompt, shown), shown) << label;
        EXPECT_TRUE(run.Has(L"done")) << label << "\n" << run.Report();
        EXPECT_TRUE(run.Starting(L"error: ").empty()) << label << "\n" << run.Report();

        // At the hand-over the user's drawing is open again with its own scale, figure frame current.
        Json handed = host.ReadJson("handed.json");
        EXPECT_EQ(Utf8FromWide(host.Path("d/host.pls")), handed["path"]) << label;
        // These values tell the user's drawing from a.pls, which has 0.25 and 1. They do not tell
        // it from b.pls, which has the same scales, so the path check above is needed too.
        EXPECT_EQ(0.5, handed["scale"]) << label;
        EXPECT_EQ(2.0, handed["frameScale"]) << label;
        EXPECT_EQ(1, handed["currentFrame"]) << label;
    }
}

TEST_F(BatchSession, RefusalsAndFailuresEndTheCommandWithTheirMessage)
{
    host.WriteJson("d/a.pls", Sheet(100, 0.25));
    host.WriteText("d/broken.pls", "this is no drawing");
    host.WriteJson("d/locked.pls", Sheet(100));
    SetFileAttributesW(host.Path("d/locked.pls").c_str(), FILE_ATTRIBUTE_READONLY);
    const struct {
        const char* what;
        std::string script;
        std::wstring shown;
        // False for the unsaved drawing, which is refused at the end button before the workspace
        // is cleared; the other rows get past the dialog's OK and lose the old file.
        bool workspaceEmptied;
    } cases[] = {
        {"unsaved drawing", "open d/host.pls\ntouch\nstart\nend\n", kNotSaved, false},
        {"empty list", BatchLines({}, 0, 1), kNoDrawing, true},
        {"drawing that cannot be loaded", BatchLines({"d/broken.pls"}, 0, 1), kCannotShow, true},
        {"drawing that cannot be loaded, figure frame pass", BatchLines({"d/broken.pls"}, 2, 0), kCannotShow, true},
        {"read-only source", BatchLines({"d/a.pls", "d/locked.pls"}, 1, 1), L"box: OverWrite Error.", true},
    };
    for (const auto& c : cases) {
        // Written again for each case, because a case that empties the workspace takes the file
        // with it and the next one would then prove nothing.
        LeaveOldCopy();
        SessionResult run = host.Run(c.script);
        ASSERT_EQ(0, run.exitCode) << c.what << "\n" << run.Report();
        int shown = run.Find(c.shown);
        // Checked apart from the position below: a missing message gives -1, and -1 + 1 is 0, an
        // index that a transcript line can have.
        EXPECT_GE(shown, 0) << c.what << "\n" << run.Report();
        EXPECT_EQ(shown + 1, run.Find(L"done")) << c.what << "\n" << run.Report();
        EXPECT_EQ(c.workspaceEmptied, !OldCopyThere()) << c.what;
        if (c.workspaceEmptied) {
            // Emptying removes the contents but keeps the folder itself.
            EXPECT_TRUE(host.Exists("host/vek_ap/Tmp")) << c.what;
        }
    }
    // The read-only source is untouched, and the one before it was normalised in place.
    EXPECT_EQ(3, host.ReadJson("d/locked.pls")["version"]);
    // a.pls stands before the locked file in its batch, so it was already saved in version 2 when
    // the read-only one stopped the command; sources already saved are not rolled back.
    EXPECT_EQ(2, host.ReadJson("d/a.pls")["version"]);
    // Windows refuses to delete a file marked read-only, so the attribute is lifted once the
    // checks are done.
    SetFileAttributesW(host.Path("d/locked.pls").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(BatchSession, CopiesThatCannotBeSaved)
{
    // A file where the workspace's parent folder should be: the workspace cannot be made.
    host.WriteText("host/vek_ap", "in the way");
    host.WriteJson("d/a.pls", Sheet(100, 0.25));
    host.WriteJson("d/b.ulcad", Sheet(100, 0.25));
    const struct {
        std::vector<std::string> files;
        int policy;
        // The expected text depends on type and pass: a figure-frame copy of an "ulcad" drawing
        // fails with (1) and one of a .pls drawing with (2), while the converted copy of policy 0
        // reports an error line instead of a box.
        std::wstring shown;
    } cases[] = {
        {{"d/a.pls"}, 2, L"box: OverWrite Error.(2)"},
        {{"d/b.ulcad"}, 2, L"box: OverWrite Error.(1)"},
        {{"d/a.pls"}, 0, kCopyFailed},
    };
    for (const auto& c : cases) {
        SessionResult run = host.Run(BatchLines(c.files, c.policy, 0));
        ASSERT_EQ(0, run.exitCode) << run.Report();
        EXPECT_EQ(run.Find(c.shown) + 1, run.Find(L"done")) << run.Report();
        EXPECT_GE(run.Find(c.shown), 0) << run.Report();
    }
    // The obstructing file must survive: a failed attempt to make the workspace may not clear the
    // way by deleting what is there.
    EXPECT_EQ("in the way", host.ReadText("host/vek_ap"));
}

TEST_F(BatchSession, CancelKeepsTheCommandWaitingForTheEndButton)
{
    host.WriteJson("d/a.pls", Sheet(100));
    // Spelled out instead of using BatchLines, because the cancel and the second end button have
    // to come between the first opening of the dialog and its settings.
    SessionResult run = host.Run("open d/host.pls\nstart\nend\ndialog cancel\nend\ndialog add d/a.pls\n"
                                 "dialog policy 1\ndialog arrange 1\ndialog ok\npoint 0 0\n");
    ASSERT_EQ(0, run.exitCode) << run.Report();
    // The second end button opened the dialog again (else its lines would have failed).
    EXPECT_EQ(1, run.Count(L"done"));
    // Adjacent positions show that the cancel added no line of its own and did not repeat the
    // start prompt.
    EXPECT_EQ(run.Find(kStartPrompt) + 1, run.Find(kLayoutPrompt)) << "nothing shown on the cancel\n" << run.Report();
}

TEST_F(BatchSession, AtMost999Drawings)
{
    // The file dialog takes them 250 at a time.
    std::string names;
    for (int i = 0; i < 1000; ++i) {
        std::string name = "d/m" + std::to_string(i) + ".pls";
        host.WriteJson(name, Sheet(10 + i));
        // Indices 0, 250, 500 and 750 open a new add line. Each of these lines starts with its
        // newline rather than ending in one, so the scripts below join it straight onto "end".
        names += (i % 250 == 0 ? "\ndialog add " : " ") + name;
    }
    // Cutting at the last space drops only the final name: 999 % 250 is 249, so d/m999.pls was
    // joined with a space and d/m0.pls to d/m998.pls remain.
    std::string without_last = names.substr(0, names.rfind(' '));
    LeaveOldCopy();
    SessionResult refused = host.Run("open d/host.pls\nstart\nend" + names +
                                     "\ndialog policy 2\ndialog arrange 1\ndialog ok\n");
    ASSERT_EQ(0, refused.exitCode) << refused.Report();
    // The limit is checked after OK and ends the command at once, before the workspace is emptied;
    // the old file checked below would be gone otherwise.
    EXPECT_EQ(refused.Find(kTooMany) + 1, refused.Find(L"done")) << refused.Report();
    EXPECT_TRUE(OldCopyThere()) << "the workspace is not touched";

    // 999 are taken; the continuous flow prepares them only when its start point comes.
    SessionResult taken = host.Run("open d/host.pls\nstart\nend\ndialog delete-all" + without_last +
                                   "\ndialog policy 2\ndialog arrange 1\ndialog ok\nend\n");
    ASSERT_EQ(0, taken.exitCode) << taken.Report();
    EXPECT_FALSE(taken.Has(kTooMany));
    EXPECT_EQ(taken.Find(kContinuousWarning) + 1, taken.Find(kSpacingPrompt)) << taken.Report();
    // Emptying does not wait for the start point: the old file left before the refused run is gone
    // although no drawing was prepared.
    EXPECT_FALSE(OldCopyThere());
}

TEST_F(BatchSession, CopiesOfSameNamedDrawingsAreNumberedAndEachInsertedAsItself)
{
    // Wider than the title block, which the pass moves into the figure frame at (0, 0).
    const double widths[] = {200, 300, 400};
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        // Gives d/x/a.pls, d/y/a.pls and d/z/a.pls: equal file names in different folders, which
        // collide once they are copied into one workspace.
        std::string name = "d/" + std::string(1, static_cast<char>('x' + i)) + "/a.pls";
        host.WriteJson(name, Sheet(widths[i], 0.25, {5, 5}));
        files.push_back(name);
    }
    host.WriteJson("d/b.ulcad", Sheet(400, 0.25));
    files.push_back("d/b.ulcad");

    // Figure-frame copies for the row flow, placed one after the other.
    SessionResult row = host.Run(BatchLines(files, 2, 0) +
                                 "point 0 0\npoint 0 1000\npoint 0 2000\npoint 0 3000\ndump row.json\n");
    ASSERT_EQ(0, row.exitCode) << row.Report();
    std::wstring ws = host.WorkspaceDir();
    // The number is appended to the name tried last, not to the original one: a is taken, so a1;
    // for the third drawing a1 is taken too, so 2 is added to that and gives a12.
    EXPECT_EQ((std::vector<std::wstring>{L"a.pls", L"a1.pls", L"a12.pls", L"b.ulcad"}), FilesIn(ws));
    Json placed = host.ReadJson("row.json");
    const char* copies[] = {"\\a.pls", "\\a1.pls", "\\a12.pls"};
    for (int i = 0; i < 3; ++i) {
        // The leading backslash ties the match to a complete file name, since sources are compared
        // by the end of their path.
        PaperExtent box = PaperExtentFrom(placed, 1, copies[i]);
        // The figure starts 5 units from the title block's corner, so the two together span width
        // + 5. For the first drawing that is 205 units, or 102.5 on paper at scale 0.5. The others
        // give 152.5 and 202.5, so swapped copies would show.
        EXPECT_NEAR((widths[i] + 5) * 0.5, box.xmax - box.xmin, 1e-6) << copies[i] << " holds drawing " << i;
        EXPECT_EQ(2, host.ReadJson(Utf8FromWide(ws) + copies[i])["version"]);
    }
    // An "ulcad" copy keeps version 3, the version the test's sources are written in, while the
    // .pls copies above went to version 2.
    EXPECT_EQ(3, host.ReadJson(Utf8FromWide(ws) + "\\b.ulcad")["version"]);
    // The sources are not changed by this pass.
    EXPECT_EQ(3, host.ReadJson(files[0])["version"]);
    Json first = host.ReadJson(files[0]);
    // Version alone would not reveal a moved frame, so the figure frame's origin is checked as
    // well: it must still be the 5 it was written with.
    EXPECT_EQ(5.0, FrameOf(first, 1)["origin"][0]);

    // Converted copies of the other passes, left for the automatic layout.
    SessionResult layout = host.Run(BatchLines(files, 0, 1) + "point 0 0\n");
    ASSERT_EQ(0, layout.exitCode) << layout.Report();
    EXPECT_EQ((std::vector<std::wstring>{L"a.pls", L"a1.pls", L"a12.pls", L"b.ulcad"}), FilesIn(ws));
    // Sources saved back in place: the "ulcad" type plainly, the others in version 2.
    EXPECT_EQ(2, host.ReadJson(files[0])["version"]);
    EXPECT_EQ(3, host.ReadJson("d/b.ulcad")["version"]);
}

TEST_F(BatchSession, NoCopyWhenTheScalesMatch)
{
    host.WriteJson("d/a.pls", Sheet(100, 0.5, {0, 0}, {0, 0}, 2.0));
    SessionResult run = host.Run(BatchLines({"d/a.pls"}, 1, 1) + "point 0 0\ndump out.json\n");
    ASSERT_EQ(0, run.exitCode) << run.Report();
    // With scale 0.5 and frame scale 2 on both sides there is nothing to convert, so the batch
    // leaves no file in the workspace.
    EXPECT_TRUE(FilesIn(host.WorkspaceDir()).empty());
    // Searching by the full path of the picked file proves that the segments came from the source
    // itself and not from a copy of the same name.
    EXPECT_FALSE(testdrawing::SegmentsFromSource(host.ReadJson("out.json"), host.Path("d/a.pls"), 1).empty());
}

TEST_F(BatchSession, TitleFrameOffItsOriginComposesAroundItsFigureRunAfterRun)
{
    // Both frames off (0, 0) and at the user's drawing's scales: the source itself is inserted.
    Json original = Sheet(120, 0.5, {40, -15}, {-25, 30}, 2.0);
    host.WriteJson("d/a.pls", original);
    // Measured on the drawing in memory, because the pass rewrites d/a.pls. Both runs are compared
    // with this first state, so a shift that builds up from run to run cannot pass.
    PaperExtent figure = PaperExtentOf(original, 1);
    PaperExtent title = PaperExtentOf(original, 2);

    // The first run meets the frames off their origins, the second meets the file the first one
    // saved.
    for (int run = 1; run <= 2; ++run) {
        std::string label = "run " + std::to_string(run);
        SessionResult result = host.Run(BatchLines({"d/a.pls"}, 1, 1) + "point 0 0\ndump out.json\n");
        ASSERT_EQ(0, result.exitCode) << result.Report();
        Json source = host.ReadJson("d/a.pls");
        ExpectNearBox(figure, PaperExtentOf(source, 1), label + ": figure of the source on paper");
        ExpectNearBox(title, PaperExtentOf(source, 2), label + ": title block of the source on paper");

        // In the composition the title block keeps its place beside the figure.
        Json composed = host.ReadJson("out.json");
        PaperExtent placedFigure = PaperExtentFrom(composed, 1, "a.pls");
        PaperExtent placedTitle = PaperExtentFrom(composed, 2, "a.pls");
        // Subtracting the figure's lower-left corner removes the place where the drawing was put,
        // so the offsets can be compared with the source's. Sizes agree without conversion because
        // both drawings have the same scales.
        ExpectNearBox(PaperExtent{title.xmin - figure.xmin, title.ymin - figure.ymin, title.xmax - figure.xmin,
                          title.ymax - figure.ymin},
                      PaperExtent{placedTitle.xmin - placedFigure.xmin, placedTitle.ymin - placedFigure.ymin,
                          placedTitle.xmax - placedFigure.xmin, placedTitle.ymax - placedFigure.ymin},
                      label + ": title block beside the figure");
    }
}

TEST(BatchStartup, TheWorkspaceLiesBesideTheHostsFolderAndARefusalIsReported)
{
    HostCase host;
    // This test stands outside the fixture, so it deletes the stored settings itself at both ends
    // and writes its own user's drawing.
    settings_key::DeleteKey();
    host.WriteJson("d/host.pls", Sheet(10));
    SessionResult run = host.Run(BatchLines({}, 0, 1));
    ASSERT_EQ(0, run.exitCode) << run.Report();
    EXPECT_TRUE(run.Has(L"startup: 0"));
    EXPECT_TRUE(host.Exists("host/vek_ap/Tmp"));
    // The workspace belongs under host/vek_ap; a folder below host/bin would mean that it was
    // derived from the wrong level.
    EXPECT_FALSE(host.Exists("host/bin/vek_ap"));

    SessionResult refused = host.Run("open d/host.pls\n", {L"--refuse-registration"});
    EXPECT_TRUE(refused.Has(L"startup: -1")) << refused.Report();
    settings_key::DeleteKey();
}

namespace {

// The dimensions of the composed drawing's figure frame by kind: their character sizes and arrows.
struct DimensionSizes {
    // One entry for each size the dump lists for the dimension, compared as a whole so that a
    // single wrong one fails the test.
    std::vector<double> charSize;
    std::vector<std::vector<double>> arrows;
};

std::vector<std::pair<int, DimensionSizes>> InsertedDimensions(const Json& dump)
{
    std::vector<std::pair<int, DimensionSizes>> found;
    // Arguments are type and then frame: 1 selects dimensions and 2 comments, as in the sheets
    // below, where AddSegment takes the frame first.
    for (const Json& s : testdrawing::SegmentsOfType(dump, 1, 1)) {
        // The user's own segments came from no file and have no source string; skipping them
        // leaves what the batch inserted.
        if (!s.contains("source") || !s["source"].is_string()) continue;
        for (const Json& e : s["elements"]) {
            const Json& d = e["dimension"];
            found.push_back({d["kind"].get<int>(),
                             DimensionSizes{d["charSize"].get<std::vector<double>>(),
                                            d["arrows"].get<std::vector<std::vector<double>>>()}});
        }
    }
    return found;
}

// Returns one value for each inserted comment of the figure frame, the first of its character
// sizes, in the order of the dump.
std::vector<double> InsertedCommentHeights(const Json& dump)
{
    std::vector<double> heights;
    for (const Json& s : testdrawing::SegmentsOfType(dump, 2, 1)) {
        if (!s.contains("source") || !s["source"].is_string()) continue;
        for (const Json& e : s["elements"]) heights.push_back(e["comment"]["charSize"][0].get<double>());
    }
    return heights;
}

} // namespace

TEST_F(BatchSession, FigureFrameFlowsRescaleEveryAnnotationOnce)
{
    // A 1:2 drawing: the figure frame's dimension (kind 16) and the title frame's (kind 17) both
    // come out at scale 1, as do both comments.
    Json d = Sheet(100, 0.5);
    AddSegment(d, 1, 1, Json::array({testdrawing::Dimension(16, {0, 0}, {100, 0}, {50, -10})}));
    AddSegment(d, 1, 2, Json::array({testdrawing::Comment("figure", 0, 60)}));
    AddSegment(d, 2, 1, Json::array({testdrawing::Dimension(17, {0, 0}, {30, 0}, {15, -5})}));
    AddSegment(d, 2, 2, Json::array({testdrawing::Comment("title", 0, 12)}));
    host.WriteJson("d/t.pls", d);
    // Both files are kept as raw text, so that even a save with equal content but another layout
    // or version would be noticed.
    const std::string source = host.ReadText("d/t.pls");
    const std::string user = host.ReadText("d/host.pls");

    for (int arrange : {0, 1}) {
        std::string label = arrange == 0 ? "row flow" : "continuous flow";
        SessionResult run = host.Run(BatchLines({"d/t.pls"}, 2, arrange) + "point 0 0\ndump out.json\n");
        ASSERT_EQ(0, run.exitCode) << label << "\n" << run.Report();
        EXPECT_TRUE(run.Has(L"done")) << label << "\n" << run.Report();
        Json composed = host.ReadJson("out.json");
        auto dimensions = InsertedDimensions(composed);
        // Both dimensions are found in frame 1, although one was written into frame 2: the pass
        // has brought the title frame's content over. A count of 1 would mean that it was lost,
        // more than 2 that it was inserted twice.
        ASSERT_EQ(2u, dimensions.size()) << label;
        for (const auto& [kind, sizes] : dimensions) {
            EXPECT_EQ((std::vector<double>{5, 5, 2}), sizes.charSize) << label << ", kind " << kind;
            EXPECT_EQ((std::vector<std::vector<double>>{{6, 2}, {6, 2}}), sizes.arrows) << label << ", kind " << kind;
        }
        EXPECT_EQ((std::vector<double>{5, 5}), InsertedCommentHeights(composed)) << label;
        EXPECT_EQ(source, host.ReadText("d/t.pls")) << label << ": the source is not rewritten";
        EXPECT_EQ(user, host.ReadText("d/host.pls")) << label << ": the user's drawing is not rewritten";
    }
}

TEST_F(BatchSession, DrawingsInTheWorkspaceAreRefusedBeforeAnythingIsTouched)
{
    const std::wstring kBatchInWorkspace =
        L"box: 작업폴더(vek_ap\\Tmp)에 있는 도면은 합성할수 없습니다.\\n다른 폴더로 옮기신 후에 작업하십시요!";
    const std::wstring kHostInWorkspace =
        L"box: 현재 도면이 작업폴더(vek_ap\\Tmp)에 있습니다.\\n다른 폴더에 저장하신 후에 작업하십시요!";
    // An ordinary drawing placed first in the batch. Policy 0 would save it again, so its
    // unchanged text shows that the whole list is checked before the first drawing is processed.
    host.WriteJson("d/a.pls", Sheet(100, 0.25, {5, 5}));
    host.WriteJson("host/vek_ap/Tmp/kept.pls", Sheet(200, 0.25, {5, 5}));
    host.WriteJson("host/vek_ap/Tmp/sub/deep.pls", Sheet(300, 0.25, {5, 5}));
    host.WriteJson("host/vek_ap/Tmp/user.pls", Sheet(10, 0.5, {0, 0}, {0, 0}, 2.0));
    const char* kept[] = {"d/a.pls", "host/vek_ap/Tmp/kept.pls", "host/vek_ap/Tmp/sub/deep.pls",
                          "host/vek_ap/Tmp/user.pls", "d/host.pls"};
    std::vector<std::string> before;
    // Filled in the order of kept, since the loop below pairs the two by index.
    for (const char* file : kept) before.push_back(host.ReadText(file));

    const struct {
        const char* what;
        std::string script;
        std::wstring shown;
        std::string open; // the drawing the host holds afterwards
    } cases[] = {
        {"a copy of an earlier run in the batch", BatchLines({"d/a.pls", "host/vek_ap/Tmp/kept.pls"}, 0, 1),
         kBatchInWorkspace, "d/host.pls"},
        {"a drawing below the workspace, figure frame pass", BatchLines({"host/vek_ap/Tmp/sub/deep.pls"}, 2, 0),
         kBatchInWorkspace, "d/host.pls"},
        // Refused before the dialog: no batch is picked in vain.
        {"the user's drawing saved in the workspace", "open host/vek_ap/Tmp/user.pls\nstart\nend\n",
         kHostInWorkspace, "host/vek_ap/Tmp/user.pls"},
        {"the user's drawing in the workspace, named in other letters and slashes",
         "open HOST/VEK_AP/tmp/user.pls\nstart\nend\n", kHostInWorkspace, "HOST/VEK_AP/tmp/user.pls"},
    };
    for (const auto& c : cases) {
        LeaveOldCopy();
        SessionResult run = host.Run(c.script + "dump out.json\n");
        ASSERT_EQ(0, run.exitCode) << c.what << "\n" << run.Report();
        EXPECT_GE(run.Find(c.shown), 0) << c.what << "\n" << run.Report();
        EXPECT_EQ(run.Find(c.shown) + 1, run.Find(L"done")) << c.what << "\n" << run.Report();
        EXPECT_TRUE(run.Starting(L"error: ").empty()) << c.what << "\n" << run.Report();
        EXPECT_TRUE(OldCopyThere()) << c.what << ": the workspace is not emptied";
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i], host.ReadText(kept[i])) << c.what << ": " << kept[i] << " is kept as it was";
        // The host still holds the user's drawing, from its file.
        Json shown = host.ReadJson("out.json");
        // The path is expected in the spelling the script used to open it, so the last row
        // compares against the other letters too.
        EXPECT_EQ(Utf8FromWide(host.Path(c.open)), shown["path"]) << c.what;
        // The user's sheet has one segment in frame 1, its rectangle; a second one would be
        // something inserted from the refused batch.
        EXPECT_EQ(1u, testdrawing::DumpSegments(shown, 1).size()) << c.what;
    }
}

TEST_F(BatchSession, TheOpenDrawingPickedIntoItsOwnBatchKeepsEveryTitleBlockAroundItsFigure)
{
    // The user's drawing at 1:2 with frame scale 2 and both origins off (0, 0); the pass
    // normalises its file while it is open. The other drawing has the same scales.
    Json user = Sheet(120, 0.5, {40, -15}, {-25, 30}, 2.0);
    Json other = Sheet(80, 0.5, {10, 20}, {5, -5}, 2.0);
    host.WriteJson("d/host.pls", user);
    host.WriteJson("d/a.pls", other);

    SessionResult run = host.Run(BatchLines({"d/host.pls", "d/a.pls"}, 1, 1) + "point 0 0\ndump out.json\n");
    ASSERT_EQ(0, run.exitCode) << run.Report();
    EXPECT_TRUE(run.Has(L"done")) << run.Report();
    EXPECT_TRUE(run.Starting(L"error: ").empty()) << run.Report();

    Json composed = host.ReadJson("out.json");
    // The expected boxes come from the drawings in memory, because both files have been saved
    // again by now. A pair built from a literal deduces a plain character pointer, so names of
    // different length still share one list type.
    for (const auto& [name, drawing] : {std::pair{"host.pls", user}, std::pair{"a.pls", other}}) {
        PaperExtent figure = PaperExtentOf(drawing, 1);
        PaperExtent title = PaperExtentOf(drawing, 2);
        // Looks up what was inserted from host.pls; the user's own content has no source, so the
        // original and the inserted figure are not measured together.
        PaperExtent placedFigure = PaperExtentFrom(composed, 1, name);
        PaperExtent placedTitle = PaperExtentFrom(composed, 2, name);
        ExpectNearBox(PaperExtent{title.xmin - figure.xmin, title.ymin - figure.ymin, title.xmax - figure.xmin,
                          title.ymax - figure.ymin},
                      PaperExtent{placedTitle.xmin - placedFigure.xmin, placedTitle.ymin - placedFigure.ymin,
                          placedTitle.xmax - placedFigure.xmin, placedTitle.ymax - placedFigure.ymin},
                      std::string(name) + ": title block beside the figure");
    }
    // The user's own content keeps its place on paper, in the drawing and in its file.
    Json saved = host.ReadJson("d/host.pls");
    // Normalising may change origins and coordinates in the file, so the comparison is made on
    // paper, where the content must not move.
    ExpectNearBox(PaperExtentOf(user, 1), PaperExtentOf(saved, 1), "figure of the saved user's drawing");
    ExpectNearBox(PaperExtentOf(user, 2), PaperExtentOf(saved, 2), "title block of the saved user's drawing");
}

TEST_F(BatchSession, CopiesOfSameNamedUlcadDrawingsKeepTheirType)
{
    // Picked with a trailing dot, which Windows drops from the names on disk and in the dialog.
    host.WriteJson("d/x/b.ulcad.", Sheet(200, 0.25));
    host.WriteJson("d/y/b.ulcad.", Sheet(300, 0.25));
    SessionResult run = host.Run(BatchLines({"d/x/b.ulcad.", "d/y/b.ulcad."}, 2, 0) +
                                 "point 0 0\npoint 0 1000\ndump row.json\n");
    ASSERT_EQ(0, run.exitCode) << run.Report();
    EXPECT_TRUE(run.Has(L"done")) << run.Report();

    // Both copies are of the "ulcad" type, saved plainly (version 3), and each holds its drawing.
    std::wstring ws = host.WorkspaceDir();
    // The number goes before the extension, so the second copy still ends in .ulcad and is saved
    // as that type.
    EXPECT_EQ((std::vector<std::wstring>{L"b.ulcad", L"b1.ulcad"}), FilesIn(ws));
    Json placed = host.ReadJson("row.json");
    const std::pair<const char*, double> copies[] = {{"\\b.ulcad", 200}, {"\\b1.ulcad", 300}};
    for (const auto& [copy, width] : copies) {
        EXPECT_EQ(3, host.ReadJson(Utf8FromWide(ws) + copy)["version"]) << copy;
        PaperExtent box = PaperExtentFrom(placed, 1, copy);
        // Both frames start at (0, 0) here and the title block of 30 lies within the figure's
        // width, so nothing is added: 200 gives 100 on paper and 300 gives 150.
        EXPECT_NEAR(width * 0.5, box.xmax - box.xmin, 1e-6) << copy;
    }
}
