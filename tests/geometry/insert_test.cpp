// Inserting prepared drawings into the open drawing of the emulated host, by scale policy:
// where the content lands, on paper and in drawing units, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/host_checks.h"
#include "geometry/insert.h"
#include "geometry/measure.h"

using namespace testdrawing;
using namespace geometrytest;

namespace {

struct HostDrawing {
    double scale;
    double frameScale;
    Point figureOrigin;
    Point titleOrigin;
};

// Opens the user's drawing and records it as the command does when it starts.
void OpenHostDrawing(const TestFolder& folder, const HostDrawing& host)
{
    Json drawing = EmptyDrawing(host.scale, host.frameScale);
    SetOrigin(drawing, 1, host.figureOrigin.x, host.figureOrigin.y);
    SetOrigin(drawing, 2, host.titleOrigin.x, host.titleOrigin.y);
    OpenDrawing(folder.File(L"host.pls"), drawing);
    g_drawingScale = host.scale;
    g_frameScale = host.frameScale;
    g_figureOrigin = host.figureOrigin;
    g_titleOrigin = host.titleOrigin;
    VekHostClearTranscript();
}

// A sheet with a figure of 1000 x 500 units at (0, 0) and a title block border in frame units.
Json Sheet(double scale, double frameScale)
{
    Json drawing = EmptyDrawing(scale, frameScale);
    AddSegment(drawing, 1, 0, Json::array({Rectangle(0, 0, 1000, 500)}));
    AddSegment(drawing, 2, 0, Json::array({Rectangle(-10, -10, 410, 287)}));
    return drawing;
}

// Measures the file as drawing `index` of a policy 0 or 1 batch.
void MeasureBatchDrawing(int index, const std::wstring& path)
{
    g_batchFiles.SetSize(index + 1);
    g_batchFiles.SetAt(index, path.c_str());
    OpenDrawing(path);
    MeasureDrawing(index);
}

// Measures the file as drawing `index` of a policy 2 batch, whose content is all in frame 1.
void PrepareFigureDrawing(int index, const std::wstring& path)
{
    OpenDrawing(path);
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    MeasureFrameBox(index, VEK_FRAME_FIGURE);
    g_drawings[index].path = path.c_str();
    g_drawings[index].scale = VekEnvGetScale();
}

Box PaperRelativeTo(const Box& paper, double x, double y)
{
    return Box{paper.xmin - x, paper.ymin - y, paper.xmax - x, paper.ymax - y};
}

TEST(InsertFrameByFrame, ScalePolicyDecidesTheSizeOnPaper)
{
    TestFolder folder;
    const HostDrawing host = {0.01, 0.5, {100.0, -50.0}, {3.0, 7.0}};
    const Point pos = {2000.0, 1000.0};
    const struct {
        const char* what;
        int policy;
        double scale, frameScale; // of the inserted drawing
        Box figureRaw;            // where its figure lands in drawing units
        Box figurePaper;          // and on paper, from the paper point of pos
        Box titlePaper;
    } cases[] = {
        // A 1:50 drawing in a 1:100 one: scaled by 2 about pos, so it keeps its size on paper.
        {"fit to title", 0, 0.02, 1.0, {2000, 1000, 4000, 2000}, {0, 0, 20, 10}, {-10, -10, 410, 287}},
        // Its figure keeps its real size; the title block keeps its frame units.
        {"keep figure size", 1, 0.02, 1.0, {2000, 1000, 3000, 1500}, {0, 0, 10, 5}, {-5, -5, 205, 143.5}},
        {"fit to title, same scales", 0, 0.01, 0.5, {2000, 1000, 3000, 1500}, {0, 0, 10, 5}, {-5, -5, 205, 143.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring source = folder.File(L"sheet.pls");
        WriteDrawing(source, Sheet(c.scale, c.frameScale));
        MeasureBatchDrawing(0, source);
        OpenHostDrawing(folder, host);

        EXPECT_TRUE(c.policy == 0 ? InsertFittedToTitle(0, pos) : InsertAtFigureSize(0, pos));

        const Json dump = DumpDrawing();
        const Box figure = Extent(SegmentsFromSource(dump, source, 1));
        const Box title = Extent(SegmentsFromSource(dump, source, 2));
        ExpectBoxNear(figure, c.figureRaw);
        // The paper point of pos: (T1 + pos) x S.
        const double px = (host.figureOrigin.x + pos.x) * host.scale;
        const double py = (host.figureOrigin.y + pos.y) * host.scale;
        ExpectBoxNear(PaperRelativeTo(OnPaper(dump, 1, figure), px, py), c.figurePaper);
        ExpectBoxNear(PaperRelativeTo(OnPaper(dump, 2, title), px, py), c.titlePaper);
        EXPECT_EQ(VekEnvGetCurrentFrame(), VEK_FRAME_TITLE);
        EXPECT_TRUE(ErrorMessages().empty());
        ExpectListsReleased();
    }
}

TEST(InsertFrameByFrame, FigureOriginOfTheRecordShiftsTheFigureOnly)
{
    TestFolder folder;
    const std::wstring source = folder.File(L"sheet.pls");
    WriteDrawing(source, Sheet(0.01, 1.0));
    MeasureBatchDrawing(0, source);
    g_drawings[0].figureOrigin = Point{30.0, -40.0};
    OpenHostDrawing(folder, HostDrawing{1.0, 1.0, {0.0, 0.0}, {0.0, 0.0}});

    EXPECT_TRUE(InsertAtFigureSize(0, Point{500.0, 600.0}));

    const Json dump = DumpDrawing();
    ExpectBoxNear(Extent(SegmentsFromSource(dump, source, 1)), Box{530, 560, 1530, 1060});
    // With both host origins at (0, 0) and S = F the title frame lands on pos itself.
    ExpectBoxNear(Extent(SegmentsFromSource(dump, source, 2)), Box{490, 590, 910, 887});
}

TEST(InsertFrameByFrame, FailuresStopWithTheirMessage)
{
    TestFolder folder;
    // The title frame lands at q = (S / F) x pos = (1, 2).
    const HostDrawing host = {0.01, 1.0, {0.0, 0.0}, {0.0, 0.0}};
    const Point pos = {100.0, 200.0};
    enum Break { MissingFile, FigureScale, TitleInsert, TitleScale, EmptyFigure };
    const struct {
        const char* what;
        Break how;
        bool result;
        const wchar_t* message;
        Box figureRaw; // kEmptyBox: no figure content
        Box titleRaw;  // kEmptyBox: no title content
    } cases[] = {
        // A failure takes out again whatever this insertion had put in.
        {"file cannot be inserted", MissingFile, false, L"도면을 합성할수 없습니다.(도형프레임)", kEmptyBox, kEmptyBox},
        {"figure cannot be scaled", FigureScale, false, L"형상의 스케일을 조정할 수 없습니다.(error:0)",
         kEmptyBox, kEmptyBox},
        {"title frame cannot be inserted", TitleInsert, false, L"도면을 합성할수 없습니다.(표제프레임)",
         kEmptyBox, kEmptyBox},
        {"title cannot be scaled", TitleScale, false, L"형상의 스케일을 조정할 수 없습니다.(error:1)",
         kEmptyBox, kEmptyBox},
        // Nothing to scale in the figure frame: the title frame still comes.
        {"empty figure frame", EmptyFigure, true, nullptr, kEmptyBox, {-9, -8, 411, 289}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring source = folder.File(L"sheet.pls");
        Json sheet = Sheet(0.01, 1.0);
        if (c.how == EmptyFigure) FrameOf(sheet, 1)["segments"] = Json::array();
        WriteDrawing(source, sheet);
        MeasureBatchDrawing(0, source);
        if (c.how == MissingFile) g_batchFiles.SetAt(0, folder.File(L"missing.pls").c_str());
        if (c.how == FigureScale || c.how == EmptyFigure) g_drawings[0].scale = std::nan("");
        if (c.how == TitleScale) g_drawings[0].frameScale = std::nan("");
        OpenHostDrawing(folder, host);
        if (c.how == TitleInsert) g_frameScale = 0.0; // sends the title frame to infinity

        EXPECT_EQ(InsertFittedToTitle(0, pos), c.result);

        if (c.message)
            EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{c.message});
        else
            EXPECT_TRUE(ErrorMessages().empty());
        const Json dump = DumpDrawing();
        ExpectBoxEq(Extent(SegmentsFromSource(dump, source, 1)), c.figureRaw);
        ExpectBoxEq(Extent(SegmentsFromSource(dump, source, 2)), c.titleRaw);
        ExpectListsReleased();
    }
}

// A drawing prepared for policy 2: a figure at (300, 200)-(500, 260) and a dimension.
Json FigureSheet(double scale, Json dimensionSizes = Json())
{
    Json drawing = EmptyDrawing(scale, 1.0);
    AddSegment(drawing, 1, 0, Json::array({Rectangle(300, 200, 500, 260)}));
    Json dimension = Dimension(16, {300.0, 190.0}, {500.0, 190.0}, {400.0, 180.0});
    if (!dimensionSizes.is_null()) dimension["dimension"]["charSize"] = dimensionSizes;
    AddSegment(drawing, 1, 1, Json::array({dimension}));
    return drawing;
}

std::vector<double> DimensionSizes(const Json& dump, const std::wstring& source)
{
    for (const Json& s : SegmentsFromSource(dump, source, 1))
        if (s["type"] == 1) return s["elements"][0]["dimension"]["charSize"].get<std::vector<double>>();
    ADD_FAILURE() << "no dimension inserted";
    return {};
}

TEST(InsertRowDrawing, LowerLeftCornerLandsAfterTheSpacing)
{
    TestFolder folder;
    const struct {
        const char* what;
        double scale;
        Json sizes;
        std::vector<double> sizesAfter;
    } cases[] = {
        {"scale 1:2", 0.5, Json(), {5.0, 5.0, 2.0}},
        {"scale 1 still rounds", 1.0, Json::array({2.54, 1.06, 0.33}), {2.5, 1.1, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring source = folder.File(L"figure.pls");
        WriteDrawing(source, FigureSheet(c.scale, c.sizes));
        PrepareFigureDrawing(0, source);
        OpenHostDrawing(folder, HostDrawing{1.0, 1.0, {0.0, 0.0}, {0.0, 0.0}});
        VekEnvSetFrame(VEK_FRAME_TITLE);
        g_placeIndex = 0;
        g_rowSpacing = 20.0;

        EXPECT_TRUE(InsertRowDrawing(Point{1000.0, -300.0}));

        const Json dump = DumpDrawing();
        const std::vector<Json> figures = SegmentsOfType(dump, 0, 1);
        ExpectBoxNear(Extent(figures), Box{1020, -300, 1220, -240});
        EXPECT_EQ(DimensionSizes(dump, source), c.sizesAfter);
        EXPECT_EQ(VekEnvGetCurrentFrame(), VEK_FRAME_FIGURE);
        ExpectListsReleased();
    }
}

TEST(InsertRowDrawing, FailuresShowTheirMessageAndReleaseTheList)
{
    TestFolder folder;
    const std::wstring source = folder.File(L"figure.pls");
    Json broken = FigureSheet(0.5);
    AddSegment(broken, 1, 1, Json::array({Line(0, 0, 1, 1)})); // a dimension segment without one
    WriteDrawing(source, broken);
    PrepareFigureDrawing(0, source);
    g_placeIndex = 0;
    g_rowSpacing = 20.0;

    OpenHostDrawing(folder, HostDrawing{1.0, 1.0, {0.0, 0.0}, {0.0, 0.0}});
    EXPECT_FALSE(InsertRowDrawing(Point{0.0, 0.0}));
    EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{L"치수정보를 확인할수 없습니다.(error:0)"});
    EXPECT_TRUE(DumpSegments(DumpDrawing()).empty()) << "the drawing is taken out again";
    ExpectListsReleased();

    OpenHostDrawing(folder, HostDrawing{1.0, 1.0, {0.0, 0.0}, {0.0, 0.0}});
    g_drawings[0].path = folder.File(L"missing.pls").c_str();
    EXPECT_FALSE(InsertRowDrawing(Point{0.0, 0.0}));
    EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{L"도면을 합성할수 없습니다.(도형프레임)"});
    EXPECT_TRUE(DumpSegments(DumpDrawing()).empty());
    ExpectListsReleased();
}

// Two drawings of 200 x 60 at (300, 200) and 100 x 100 at (-50, -40), placed one after the other.
class ContinuousInsert : public ::testing::Test {
protected:
    void SetUp() override
    {
        first_ = folder_.File(L"first.pls");
        second_ = folder_.File(L"second.pls");
        WriteDrawing(first_, FigureSheet(1.0));
        Json other = EmptyDrawing(0.5, 1.0);
        AddSegment(other, 1, 0, Json::array({Rectangle(-50, -40, 50, 60)}));
        WriteDrawing(second_, other);
        PrepareFigureDrawing(0, first_);
        PrepareFigureDrawing(1, second_);
        OpenHostDrawing(folder_, HostDrawing{1.0, 1.0, {0.0, 0.0}, {0.0, 0.0}});
        g_continuousSpacing = 20.0;
        g_continuousOffsetX = 0.0;
        g_continuousOffsetY = 0.0;
    }

    // Inserts drawing `index` from pos; gives where its figure landed.
    Box Place(int index, Point pos)
    {
        g_placeIndex = index;
        EXPECT_TRUE(InsertContinuousDrawing(pos));
        const Json dump = DumpDrawing();
        const Box landed = Extent(SegmentsFromSource(dump, index == 0 ? first_ : second_, 1));
        // The zoom window is centred on the drawing's origin and twice its figure box.
        const Box& box = g_drawings[index].figureBox;
        const double px = landed.xmin - box.xmin, py = landed.ymin - box.ymin;
        const double w = box.xmax - box.xmin, h = box.ymax - box.ymin;
        EXPECT_EQ(dump["view"]["zoom"].get<std::vector<double>>(),
                  (std::vector<double>{px - w, py - h, px + w, py + h}));
        EXPECT_EQ(VekEnvGetCurrentFrame(), VEK_FRAME_FIGURE);
        ExpectListsReleased();
        return landed;
    }

    TestFolder folder_;
    std::wstring first_;
    std::wstring second_;
};

TEST_F(ContinuousInsert, VerticalGoesDownWithAGapBetween)
{
    g_orientation = 0;
    const Point pos = {10.0, 5.0};
    ExpectBoxNear(Place(0, pos), Box{10, -75, 210, -15});
    ExpectBoxNear(Place(1, pos), Box{10, -195, 110, -95});
    EXPECT_DOUBLE_EQ(g_continuousOffsetY, 200.0);
    EXPECT_DOUBLE_EQ(g_continuousOffsetX, 0.0);
}

TEST_F(ContinuousInsert, HorizontalGoesRightWithAGapBetween)
{
    g_orientation = 1;
    const Point pos = {10.0, 5.0};
    ExpectBoxNear(Place(0, pos), Box{30, 5, 230, 65});
    ExpectBoxNear(Place(1, pos), Box{250, 5, 350, 105});
    EXPECT_DOUBLE_EQ(g_continuousOffsetX, 340.0);
    EXPECT_DOUBLE_EQ(g_continuousOffsetY, 0.0);
}

TEST_F(ContinuousInsert, FailedInsertKeepsTheOffsets)
{
    for (int orientation : {0, 1}) {
        g_orientation = orientation;
        g_placeIndex = 0;
        g_drawings[0].path = folder_.File(L"missing.pls").c_str();
        VekHostClearTranscript();
        EXPECT_FALSE(InsertContinuousDrawing(Point{0.0, 0.0}));
        EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{orientation == 0
                                                                 ? L"도면을 합성할수 없습니다.(error:277)"
                                                                 : L"도면을 합성할수 없습니다.(error:278)"});
        EXPECT_DOUBLE_EQ(g_continuousOffsetX, 0.0);
        EXPECT_DOUBLE_EQ(g_continuousOffsetY, 0.0);
        EXPECT_TRUE(DumpDrawing()["view"]["zoom"].is_null());
        ExpectListsReleased();
    }
}

TEST_F(ContinuousInsert, BrokenDimensionTakesTheDrawingOutAndKeepsTheOffsets)
{
    Json broken = FigureSheet(0.5);
    AddSegment(broken, 1, 1, Json::array({Line(0, 0, 1, 1)}));
    WriteDrawing(first_, broken);
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        g_orientation = orientation;
        g_placeIndex = 0;
        g_continuousOffsetX = 7.0;
        g_continuousOffsetY = 9.0;
        VekHostClearTranscript();

        EXPECT_FALSE(InsertContinuousDrawing(Point{0.0, 0.0}));

        EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{L"치수정보를 확인할수 없습니다.(error:0)"});
        const Json dump = DumpDrawing();
        EXPECT_TRUE(DumpSegments(dump).empty()) << "the drawing is taken out again";
        EXPECT_DOUBLE_EQ(g_continuousOffsetX, 7.0);
        EXPECT_DOUBLE_EQ(g_continuousOffsetY, 9.0);
        EXPECT_TRUE(dump["view"]["zoom"].is_null());
        ExpectListsReleased();
    }
}

// A drawing with no measurable figure (only a text) is placed with its origin on the spot, and
// nothing of the empty box's ten million reaches the drawing or the view.
TEST(InsertEmptyFigure, OriginLandsOnTheSpot)
{
    TestFolder folder;
    const std::wstring source = folder.File(L"text.pls");
    Json drawing = EmptyDrawing();
    AddSegment(drawing, 1, 2, Json::array({Comment("note", 3, 4)}));
    WriteDrawing(source, drawing);
    PrepareFigureDrawing(0, source);
    g_placeIndex = 0;
    g_rowSpacing = 20.0;
    g_continuousSpacing = 20.0;
    g_continuousOffsetX = 0.0;
    g_continuousOffsetY = 0.0;
    g_orientation = 0;
    OpenHostDrawing(folder, HostDrawing{1.0, 1.0, {0.0, 0.0}, {0.0, 0.0}});

    EXPECT_TRUE(InsertRowDrawing(Point{100.0, 100.0}));
    EXPECT_TRUE(InsertContinuousDrawing(Point{500.0, 500.0}));

    const Json dump = DumpDrawing();
    std::vector<std::vector<double>> at;
    for (const Json& s : SegmentsFromSource(dump, source, 1))
        at.push_back(s["elements"][0]["comment"]["at"].get<std::vector<double>>());
    EXPECT_EQ(at, (std::vector<std::vector<double>>{{123.0, 104.0}, {503.0, 484.0}}));
    EXPECT_EQ(dump["view"]["zoom"].get<std::vector<double>>(), (std::vector<double>{500, 480, 500, 480}));
    EXPECT_DOUBLE_EQ(g_continuousOffsetY, 20.0);
}

} // namespace
