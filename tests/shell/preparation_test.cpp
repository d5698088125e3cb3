// The preparation passes on the emulated host, in-process: what they leave in the source files,
// in the workspace and in the batch's records.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/measure.h"
#include "model/host_drawing_api.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"
#include "shell/workspace.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

Json ReadDrawingFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}

double Origin(const Json& drawing, int frame, int axis)
{
    for (const Json& f : drawing["frames"])
        if (f["frame"] == frame) return f["origin"][axis].get<double>();
    return 0.0;
}

void ExpectSameBox(const Box& a, const Box& b, const char* what)
{
    EXPECT_NEAR(a.xmin, b.xmin, 1e-9) << what;
    EXPECT_NEAR(a.ymin, b.ymin, 1e-9) << what;
    EXPECT_NEAR(a.xmax, b.xmax, 1e-9) << what;
    EXPECT_NEAR(a.ymax, b.ymax, 1e-9) << what;
}

// A drawing with a figure rectangle of the given width at frame-1 origin o1 and a title block
// rectangle at frame-2 origin o2.
Json Sheet(double width, Point o1, Point o2, double scale = 1.0, double frameScale = 1.0)
{
    Json d = EmptyDrawing(scale, frameScale);
    SetOrigin(d, 1, o1.x, o1.y);
    SetOrigin(d, 2, o2.x, o2.y);
    AddSegment(d, 1, 0, Json::array({Rectangle(0, 0, width, 50)}));
    AddSegment(d, 2, 0, Json::array({Rectangle(-10, -10, 200, 20)}));
    return d;
}

// A batch in the test's own folder, with the workspace in folder\ws\ and a saved user drawing.
class Passes : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = folder.File(L"ws");
        CreateDirectoryW(workspace.c_str(), nullptr);
        g_tempFolder = (workspace + L"\\").c_str();
        g_batchFiles.RemoveAll();
        for (DrawingRecord& r : g_drawings) r = DrawingRecord{};
        g_drawingScale = 1.0;
        g_frameScale = 1.0;
        g_hostDrawingPath = L"";
    }
    // Writes a drawing below folder\sub and adds it to the batch.
    std::wstring AddToBatch(const std::wstring& sub, const std::wstring& name, const Json& drawing)
    {
        CreateDirectoryW(folder.File(sub).c_str(), nullptr);
        std::wstring path = folder.File(sub) + L"\\" + name;
        WriteDrawing(path, drawing);
        g_batchFiles.Add(path.c_str());
        return path;
    }
    std::wstring Workspace(const std::wstring& name) const { return workspace + L"\\" + name; }

    TestFolder folder;
    std::wstring workspace;
};

} // namespace

TEST_F(Passes, OriginsWithinAMillionthCountAsZero)
{
    const struct {
        Point origin;
        bool moved;
    } cases[] = {
        {{0.0000005, -0.0000009}, false},
        {{0.000001, 0.0}, true},
        {{0.0, -0.000001}, true},
        {{12.5, -3.0}, true},
    };
    for (const auto& c : cases) {
        g_batchFiles.RemoveAll();
        std::wstring source = AddToBatch(L"src", L"a.pls", Sheet(100, c.origin, c.origin));
        ASSERT_TRUE(OriginNormalisation(0));
        Json after = ReadDrawingFile(source);
        for (int frame : {1, 2}) {
            double x = Origin(after, frame, 0);
            if (c.moved) EXPECT_EQ(0.0, x) << c.origin.x << " frame " << frame;
            else EXPECT_EQ(c.origin.x, x) << c.origin.x << " frame " << frame;
        }
        double left = FrameOf(after, 1)["segments"][0]["elements"][0]["rectangle"][0].get<double>();
        EXPECT_EQ(c.moved ? c.origin.x : 0.0, left);
    }
}

TEST_F(Passes, NormalisingTwiceKeepsEverythingInPlaceOnPaper)
{
    // Both frames off (0, 0), at different scales; the user's drawing has the same scales, so the
    // source itself serves the insertion.
    Json original = Sheet(120, {40, -15}, {-25, 30}, 0.5, 2.0);
    std::wstring source = AddToBatch(L"src", L"a.pls", original);
    g_drawingScale = 0.5;
    g_frameScale = 2.0;

    for (int run = 0; run < 2; ++run) {
        g_batchFiles.SetAt(0, source.c_str());
        ASSERT_TRUE(OriginNormalisation(0));
        EXPECT_STREQ(source.c_str(), g_batchFiles[0]) << "no copy for equal scales";
        Json after = ReadDrawingFile(source);
        ExpectNearBox(PaperExtentOf(original, 1), PaperExtentOf(after, 1), "figure on paper", 1e-9);
        ExpectNearBox(PaperExtentOf(original, 2), PaperExtentOf(after, 2), "title block on paper", 1e-9);
        EXPECT_EQ(2, after["version"]);

        // The measured boxes, in the user's drawing units, are the paper extents / scale.
        NormaliseRecordBoxes(0);
        const DrawingRecord& r = g_drawings[0];
        PaperExtent figure = PaperExtentOf(original, 1);
        PaperExtent title = PaperExtentOf(original, 2);
        ExpectSameBox(Box{figure.xmin / 0.5, figure.ymin / 0.5, figure.xmax / 0.5, figure.ymax / 0.5},
                      r.figureBox, "figure box");
        ExpectSameBox(Box{title.xmin / 0.5, title.ymin / 0.5, title.xmax / 0.5, title.ymax / 0.5},
                      r.titleBox, "title box");
    }
    EXPECT_TRUE(FilesIn(workspace).empty());
}

TEST_F(Passes, ConvertedCopiesAreNumberedAndReplaceTheBatchPaths)
{
    std::vector<std::wstring> sources;
    for (const wchar_t* sub : {L"x", L"y", L"z"})
        sources.push_back(AddToBatch(sub, L"a.pls", Sheet(100, {5, 5}, {0, 0}, 0.25)));
    sources.push_back(AddToBatch(L"x", L"b.ULCAD", Sheet(100, {0, 0}, {0, 0}, 1.0, 3.0)));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(OriginNormalisation(i)) << i;

    const wchar_t* copies[] = {L"a.pls", L"a1.pls", L"a12.pls", L"b.ULCAD"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(Workspace(copies[i]).c_str(), g_batchFiles[i]);
        EXPECT_STREQ(sources[i].c_str(), g_drawings[i].path) << "the record keeps the source";
    }
    EXPECT_EQ(4u, FilesIn(workspace).size());
    // Sources are saved back: the "ulcad" type plainly, the others in version 2.
    EXPECT_EQ(2, ReadDrawingFile(sources[0])["version"]);
    EXPECT_EQ(3, ReadDrawingFile(sources[3])["version"]);
}

TEST_F(Passes, ANewPassNamesItsCopiesByTheWorkspaceAsItIsNow)
{
    // The first drawing needs no copy; the second one does, in each of two batches with the
    // workspace emptied between them.
    AddToBatch(L"x", L"same.pls", Sheet(100, {0, 0}, {0, 0}));
    AddToBatch(L"x", L"a.pls", Sheet(100, {0, 0}, {0, 0}, 0.5));
    const CString source = g_batchFiles[1];
    for (int batch = 0; batch < 2; ++batch) {
        DeleteFolderTree(g_tempFolder);
        CreateDirectoryW(workspace.c_str(), nullptr);
        g_batchFiles.SetAt(1, source);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(OriginNormalisation(i)) << i;
        EXPECT_STREQ(Workspace(L"a.pls").c_str(), g_batchFiles[1]) << "batch " << batch;
    }
}

TEST_F(Passes, FigureCopiesOfSameNamedDrawingsStayApartAcrossReruns)
{
    // Three a.pls from three folders, told apart by their width, and a drawing of the "ulcad"
    // type with a trailing dot. The records hold stale paths from an earlier batch that name
    // this batch's copies of other drawings.
    const double widths[] = {100, 200, 300, 400};
    std::vector<std::wstring> sources;
    const wchar_t* subs[] = {L"x", L"y", L"z", L"x"};
    const wchar_t* names[] = {L"a.pls", L"a.pls", L"a.pls", L"b.ulcad."};
    for (int i = 0; i < 4; ++i) {
        Json d = EmptyDrawing();
        SetOrigin(d, 1, 7, 7);
        SetOrigin(d, 2, 3, 3);
        AddSegment(d, 1, 0, Json::array({Rectangle(0, 0, widths[i], 50)}));
        AddSegment(d, 2, 0, Json::array({Rectangle(0, 0, 10, 10)}));
        sources.push_back(AddToBatch(subs[i], names[i], d));
    }
    g_drawings[0].path = Workspace(L"a1.pls").c_str();
    g_drawings[1].path = Workspace(L"a.pls").c_str();

    const wchar_t* copies[] = {L"a.pls", L"a1.pls", L"a12.pls", L"b.ulcad."};
    // The continuous flow runs the whole pass again on every start point.
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(FigureFramePreparation(i)) << i;
        for (int i = 0; i < 4; ++i) {
            EXPECT_STREQ(Workspace(copies[i]).c_str(), g_drawings[i].path) << "run " << run;
            EXPECT_STREQ(sources[i].c_str(), g_batchFiles[i]);
            // The figure lies at its origin, the title block moved into the figure frame.
            Json copy = ReadDrawingFile(Workspace(copies[i]));
            EXPECT_EQ(i < 3 ? 2 : 3, copy["version"]);
            ExpectNearBox(PaperExtent{3, 3, widths[i] + 7, 57}, PaperExtentOf(copy, 1), "copy on paper", 1e-9);
            EXPECT_TRUE(FrameOf(copy, 2)["segments"].empty());
            ExpectSameBox(Box{3, 3, widths[i] + 7, 57}, g_drawings[i].figureBox, "measured box");
        }
        EXPECT_EQ(4u, FilesIn(workspace).size()) << "run " << run;
    }
    // The sources are not changed.
    EXPECT_EQ(7.0, Origin(ReadDrawingFile(sources[0]), 1, 0));
}

TEST_F(Passes, FigurePreparationRescalesAnnotationsByTheDrawingScale)
{
    // Figure items low on the sheet, title items high; after the pass all lie in frame 1.
    const struct {
        double scale;
        double figureComment, figureDimension, titleComment, titleDimension;
    } cases[] = {
        {1.0, 2.5, 2.5, 2.5, 2.5},
        {0.5, 5.0, 2.5, 5.0, 2.5}, // dimensions wait for the insertion, which rescales them once
    };
    for (const auto& c : cases) {
        g_batchFiles.RemoveAll();
        Json d = EmptyDrawing(c.scale, 1.0);
        AddSegment(d, 1, 2, Json::array({Comment("figure", 0, 0)}));
        AddSegment(d, 1, 1, Json::array({Dimension(16, {0, 0}, {10, 0}, {5, 5})}));
        AddSegment(d, 2, 2, Json::array({Comment("title", 0, 100)}));
        AddSegment(d, 2, 1, Json::array({Dimension(16, {0, 100}, {10, 100}, {5, 105})}));
        AddToBatch(L"src", L"a.pls", d);
        ASSERT_TRUE(FigureFramePreparation(0));

        Json copy = ReadDrawingFile(g_drawings[0].path.GetString());
        EXPECT_EQ(c.scale, g_drawings[0].scale);
        EXPECT_TRUE(FrameOf(copy, 2)["segments"].empty());
        int seen = 0;
        for (const Json& s : FrameOf(copy, 1)["segments"]) {
            for (const Json& e : s["elements"]) {
                bool fromTitle;
                double size;
                if (e.contains("comment")) {
                    fromTitle = e["comment"]["at"][1].get<double>() > 50;
                    size = e["comment"]["charSize"][0].get<double>();
                    EXPECT_EQ(fromTitle ? c.titleComment : c.figureComment, size) << c.scale;
                } else {
                    fromTitle = e["dimension"]["points"][0][1].get<double>() > 50;
                    size = e["dimension"]["charSize"][0].get<double>();
                    EXPECT_EQ(fromTitle ? c.titleDimension : c.figureDimension, size) << c.scale;
                }
                ++seen;
            }
        }
        EXPECT_EQ(4, seen);
    }
}

TEST_F(Passes, FigurePreparationKeepsEveryLineOfAMultiLineTitleText)
{
    // Rebuilding a text of several lines makes new segments; they must land in the figure frame
    // with the rest of the moved title, or the policy-2 insertion (figure frame only) loses them.
    Json d = EmptyDrawing(0.5, 1.0);
    AddSegment(d, 2, 2, Json::array({Comment("line 1", 0, 100), Comment("line 2", 0, 95),
                                      Comment("line 3", 0, 90)}));
    AddToBatch(L"src", L"a.pls", d);
    ASSERT_TRUE(FigureFramePreparation(0));

    Json copy = ReadDrawingFile(g_drawings[0].path.GetString());
    EXPECT_TRUE(FrameOf(copy, 2)["segments"].empty());
    std::vector<std::string> texts;
    for (const Json& s : FrameOf(copy, 1)["segments"])
        for (const Json& e : s["elements"]) texts.push_back(e["comment"]["text"].get<std::string>());
    EXPECT_EQ((std::vector<std::string>{"line 1", "line 2", "line 3"}), texts);
}

TEST_F(Passes, ACopyNumberGoesBeforeTheTypeWhenTheNameEndsWithADot)
{
    // Windows drops the dot from the file's name on disk; the copy's path keeps its type.
    for (const wchar_t* sub : {L"x", L"y"}) AddToBatch(sub, L"b.ulcad.", Sheet(100, {1, 1}, {0, 0}, 0.5));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(FigureFramePreparation(i)) << i;
    EXPECT_STREQ(Workspace(L"b.ulcad.").c_str(), g_drawings[0].path);
    EXPECT_STREQ(Workspace(L"b1.ulcad.").c_str(), g_drawings[1].path);
    // Both saved as the "ulcad" type: plainly, keeping the version.
    EXPECT_EQ((std::vector<std::wstring>{L"b.ulcad", L"b1.ulcad"}), FilesIn(workspace));
    for (const wchar_t* copy : {L"b.ulcad", L"b1.ulcad"}) EXPECT_EQ(3, ReadDrawingFile(Workspace(copy))["version"]);

    // The converted copies of the other pass are numbered the same way.
    DeleteFolderTree(g_tempFolder);
    CreateDirectoryW(workspace.c_str(), nullptr);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(OriginNormalisation(i)) << i;
    EXPECT_STREQ(Workspace(L"b.ulcad.").c_str(), g_batchFiles[0]);
    EXPECT_STREQ(Workspace(L"b1.ulcad.").c_str(), g_batchFiles[1]);
}

TEST_F(Passes, CopyNamesWithoutExtensionInADottedWorkspace)
{
    // The number goes into the file name, never into a folder of the workspace's path.
    std::wstring dotted = folder.File(L"host 4.2");
    CreateDirectoryW(dotted.c_str(), nullptr);
    g_tempFolder = (dotted + L"\\").c_str();
    for (const wchar_t* sub : {L"x", L"y"}) AddToBatch(sub, L"plain", Sheet(100, {1, 1}, {0, 0}, 0.5));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(OriginNormalisation(i));
    EXPECT_STREQ((dotted + L"\\plain").c_str(), g_batchFiles[0]);
    EXPECT_STREQ((dotted + L"\\plain1").c_str(), g_batchFiles[1]);
}

TEST_F(Passes, RestoringTheUsersDrawing)
{
    std::wstring user = folder.File(L"user.pls");
    WriteDrawing(user, EmptyDrawing(0.25, 4.0));
    for (bool withPath : {true, false}) {
        VekHostOpenDrawing(folder.File(L"user.pls").c_str());
        VekFilInitCadDrawing();
        g_hostDrawingPath = withPath ? user.c_str() : L"";
        g_drawingScale = 0.125;
        g_frameScale = 0.0;
        ASSERT_TRUE(RestoreHostDrawing());
        Json shown = DumpDrawing();
        EXPECT_EQ(withPath ? Utf8FromWide(user) : "", shown["path"]);
        EXPECT_EQ(0.125, shown["scale"]);
        EXPECT_EQ(withPath ? 4.0 : 1.0, g_frameScale);
        EXPECT_EQ(2, VekEnvGetCurrentFrame());
    }
    g_hostDrawingPath = folder.File(L"missing.pls").c_str();
    EXPECT_FALSE(RestoreHostDrawing());
}
