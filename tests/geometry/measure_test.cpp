// Measuring a drawing loaded in the emulated host: frame boxes from primitives, the record's
// scales and origins, and freezing dimension measures.
#include <gtest/gtest.h>

#include "geometry/measure.h"
#include "geometry/host_checks.h"

using namespace testdrawing;
using namespace geometrytest;

namespace {

// Opens a drawing whose frame 1 holds the segments and measures it as record 0.
Box MeasuredFigureBox(const TestFolder& folder, const Json& segments)
{
    // EmptyDrawing supplies the whole file layout and FrameOf gives frame 1 of it to write to, so
    // a case has to state its segments and nothing else.
    Json drawing = EmptyDrawing();
    FrameOf(drawing, 1)["segments"] = segments;
    const std::wstring path = folder.File(L"measured.pls");
    OpenDrawing(path, drawing);
    // MeasureDrawing(0) works on slot 0 of the batch list, so the list is emptied first; otherwise
    // the path would land behind one added by an earlier case.
    g_batchFiles.RemoveAll();
    g_batchFiles.Add(path.c_str());
    // The box is nonempty on purpose. The cases that expect kEmptyBox pass only if MeasureDrawing
    // resets the record instead of widening what it already holds.
    g_drawings[0].figureBox = Box{1.0, 2.0, 3.0, 4.0}; // left by an earlier batch
    MeasureDrawing(0);
    return g_drawings[0].figureBox;
}

// The type decides what the elements are taken for: these tests use 0 for figures, 1 for
// dimensions and 2 for comments. The attributes key is written only when there are some, so a
// plain segment has no such key at all.
Json Segment(int type, Json elements, Json attributes = Json::array())
{
    Json segment = Json{{"type", type}, {"elements", std::move(elements)}};
    if (!attributes.empty()) segment["attributes"] = std::move(attributes);
    return segment;
}

// Wraps one primitive in a type 0 segment of its own, so that attributes can be given for each
// primitive separately.
Json Figure(Json element, Json attributes = Json::array())
{
    return Segment(0, Json::array({std::move(element)}), std::move(attributes));
}

TEST(MeasureFrameBox, PrimitivesWidenTheBox)
{
    TestFolder folder;
    // Its points lie at 900 and more from the origin, so the box would grow far beyond {0, 0, 1,
    // 1} if a dimension were measured.
    const Json farDimension =
        Dimension(16, Json::array({-900.0, -900.0}), Json::array({900.0, -900.0}), Json::array({0.0, 950.0}));
    // Arcs run counterclockwise from the first point to the second. The three-quarter arc has
    // centre (5, 5) and radius 10 and goes from (5, 15) to (15, 5) by way of (-5, 5) and (5, -5);
    // both of its lower bounds come from the points it passes and not from its ends. In the
    // attribute case the line with 5 is skipped, while the one with 3 still pulls the box to y =
    // -2 and x = 2.
    const struct {
        const char* what;
        Json segments;
        // Given as smallest x, smallest y, largest x, largest y, whatever the order of the points:
        // the line from (1, 2) to (5, -3) gives {1, -3, 5, 2}.
        Box box;
    } cases[] = {
        {"line", Json::array({Figure(Line(1, 2, 5, -3))}), {1, -3, 5, 2}},
        {"circle", Json::array({Figure(Circle(10, 10, 5))}), {5, 5, 15, 15}},
        {"point", Json::array({Figure(PointElement(3, 4))}), {3, 4, 3, 4}},
        {"rectangle", Json::array({Figure(Rectangle(-2, -1, 4, 3))}), {-2, -1, 4, 3}},
        {"quarter arc", Json::array({Figure(Arc(0, 0, 10, 0, 0, 10, 10))}), {0, 0, 10, 10}},
        {"half arc", Json::array({Figure(Arc(0, 0, 10, 0, -10, 0, 10))}), {-10, 0, 10, 10}},
        {"three-quarter arc", Json::array({Figure(Arc(5, 5, 5, 15, 15, 5, 10))}), {-5, -5, 15, 15}},
        {"several segments", Json::array({Figure(Line(0, 0, 1, 1)), Figure(Circle(-3, 8, 1))}),
         {-4, 0, 1, 9}},
        {"attribute 5 is not measured",
         Json::array({Figure(Line(0, 0, 1, 1)), Figure(Line(-100, -100, 100, 100), Json::array({5})),
                      Figure(Line(0, 0, 2, -2), Json::array({3}))}),
         {0, -2, 2, 1}},
        {"texts and dimensions are not measured",
         Json::array({Figure(Line(0, 0, 1, 1)), Segment(2, Json::array({Comment("far", 500, 500)})),
                      Segment(1, Json::array({farDimension}))}),
         {0, 0, 1, 1}},
        {"texts only", Json::array({Segment(2, Json::array({Comment("title", 5, 5)}))}), kEmptyBox},
        {"nothing", Json::array(), kEmptyBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectBoxEq(MeasuredFigureBox(folder, c.segments), c.box);
        // Checked inside the loop so that the trace names the case that kept a list.
        ExpectListsReleased();
    }
}

TEST(MeasureDrawing, RecordsScalesOriginsAndBothFrames)
{
    TestFolder folder;
    Json drawing = EmptyDrawing(0.02, 0.5);
    // The two frames get different origins, so a record that mixed them up would fail.
    SetOrigin(drawing, 1, 10.0, 20.0);
    SetOrigin(drawing, 2, -5.0, 3.0);
    AddSegment(drawing, 1, 0, Json::array({Line(0, 0, 100, 50)}));
    AddSegment(drawing, 2, 0, Json::array({Rectangle(0, 0, 420, 297)}));
    AddSegment(drawing, 2, 2, Json::array({Comment("title", 400, 10)}));
    const std::wstring path = folder.File(L"sheet.pls");
    OpenDrawing(path, drawing);
    g_batchFiles.RemoveAll();
    // Fills slot 0, so that the drawing under test has index 1 and a measure that ignored its
    // argument would show. No such file is created here.
    g_batchFiles.Add(L"other.pls");
    g_batchFiles.Add(path.c_str());

    MeasureDrawing(1);

    const DrawingRecord& r = g_drawings[1];
    EXPECT_EQ(std::wstring(r.path), path);
    EXPECT_DOUBLE_EQ(r.scale, 0.02);
    EXPECT_DOUBLE_EQ(r.frameScale, 0.5);
    EXPECT_DOUBLE_EQ(r.figureOrigin.x, 10.0);
    EXPECT_DOUBLE_EQ(r.figureOrigin.y, 20.0);
    EXPECT_DOUBLE_EQ(r.titleOrigin.x, -5.0);
    EXPECT_DOUBLE_EQ(r.titleOrigin.y, 3.0);
    // The origin (10, 20) is not added to the box: the line from (0, 0) to (100, 50) is recorded
    // in the frame's own coordinates.
    ExpectBoxEq(r.figureBox, Box{0, 0, 100, 50});
    ExpectBoxEq(r.titleBox, Box{0, 0, 420, 297});
    // MeasureDrawing leaves the title frame current; code that runs after it has to set the frame
    // it needs.
    EXPECT_EQ(VekEnvGetCurrentFrame(), VEK_FRAME_TITLE);
    ExpectListsReleased();
}

TEST(MeasureDrawing, EmptyDrawingReplacesAnEarlierBatchsBoxesAndStillClassifies)
{
    TestFolder folder;
    Json earlier = EmptyDrawing();
    // Large boxes in both frames, so that anything left of them in the second round stands out.
    AddSegment(earlier, 1, 0, Json::array({Line(0, 0, 90000, 60000)}));
    AddSegment(earlier, 2, 0, Json::array({Line(0, 0, 800, 500)}));
    const std::wstring earlierPath = folder.File(L"earlier.pls");
    const std::wstring emptyPath = folder.File(L"empty.pls");
    WriteDrawing(earlierPath, earlier);
    WriteDrawing(emptyPath, EmptyDrawing());
    g_batchFiles.RemoveAll();
    g_batchFiles.Add(earlierPath.c_str());
    OpenDrawing(earlierPath);
    MeasureDrawing(0);

    // The next batch puts an empty drawing in the same slot.
    g_batchFiles.SetAt(0, emptyPath.c_str());
    OpenDrawing(emptyPath);
    MeasureDrawing(0);
    ExpectBoxEq(g_drawings[0].figureBox, kEmptyBox);
    ExpectBoxEq(g_drawings[0].titleBox, kEmptyBox);

    // The scales are globals shared with other tests; setting them here keeps the result
    // independent of what ran before.
    g_drawingScale = 1.0;
    g_frameScale = 1.0;
    NormaliseRecordBoxes(0);
    // An empty record comes out of NormaliseRecordBoxes with its boxes at zero. The paper size is
    // asked for after that step, and an empty drawing still gets an answer.
    ExpectBoxEq(g_drawings[0].unionBox, Box{0, 0, 0, 0});
    ExpectBoxEq(g_drawings[0].figureBox, Box{0, 0, 0, 0});
    ExpectBoxEq(g_drawings[0].titleBox, Box{0, 0, 0, 0});
    EXPECT_EQ(ClassifyPaperSize(0), 6);
}

TEST(FreezeDimensionMeasures, LiveMeasuresFreezeInBothFramesAndTheFrameIsRestored)
{
    TestFolder folder;
    // Runs once from each frame, because a restore that always chose the same frame would pass one
    // of the two runs.
    for (int current : {VEK_FRAME_FIGURE, VEK_FRAME_TITLE}) {
        SCOPED_TRACE(current);
        Json drawing = EmptyDrawing(0.02, 1.0);
        // The second dimension has its points 40 apart but is built with the measure 7, and 7 is
        // what must remain. The first has no measure given and must take the 30 between its
        // points.
        AddSegment(drawing, 1, 1,
                   Json::array({Dimension(16, {0.0, 0.0}, {30.0, 0.0}, {15.0, 5.0}),
                                Dimension(17, {0.0, 0.0}, {0.0, 40.0}, {-5.0, 20.0}, 2, 7.0)}));
        // A segment without dimensions between the two others, which the freezing has to pass
        // over.
        AddSegment(drawing, 1, 0, Json::array({Line(0, 0, 30, 0)}));
        AddSegment(drawing, 2, 1, Json::array({Dimension(20, {0.0, 0.0}, {12.0, 0.0}, {6.0, 3.0})}));
        OpenDrawing(folder.File(L"dimensions.pls"), drawing);
        VekEnvSetFrame(current);

        FreezeDimensionMeasures();

        EXPECT_EQ(VekEnvGetCurrentFrame(), current);
        ExpectListsReleased();
        std::vector<double> measures;
        for (const Json& s : SegmentsOfType(DumpDrawing(), 1)) {
            for (const Json& e : s["elements"]) {
                EXPECT_EQ(e["dimension"]["mode"], VEK_MEASURE_FROZEN);
                measures.push_back(e["dimension"]["measure"]);
            }
        }
        // Frame 1 comes before frame 2, each in element order. The scale of 0.02 has no part in
        // it: points 30 apart freeze as 30.
        EXPECT_EQ(measures, (std::vector<double>{30.0, 7.0, 12.0}));
    }
}

} // namespace
