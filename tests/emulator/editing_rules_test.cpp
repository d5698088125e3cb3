// How the host moves content: shifts, scaling, moves between frames and insertions work on raw
// coordinates and keep what the plug-in relies on (places on paper, annotation sizes, lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "model/host_drawing_api.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

// Spelled out here because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;

// Search filter that ignores the segment id and accepts it. Searches that use it still leave
// transient segments out, as the preview tests below expect, so the result is the permanent
// content of the frame being searched.
int AcceptAll(int)
{
    return 1;
}

struct PaperPoint {
    double x, y;
};

// Every defining point of every element, on paper in mm, by segment number. A circle's and an
// arc's radius shows as a point at the right of the centre.
std::map<int, std::vector<PaperPoint>> PaperPoints(const Json& dump)
{
    // Ordered by segment id, so two dumps can be compared even when a segment has changed frame in
    // between. TitleFrameMoveKeepsPlacesOnPaper depends on this.
    std::map<int, std::vector<PaperPoint>> points;
    for (const Json& f : dump["frames"]) {
        int frame = f["frame"];
        // Frame 1 is drawn at the drawing scale and the other frame at frameScale. The same raw
        // coordinate therefore lands on different places on paper in the two frames.
        double scale = frame == 1 ? dump["scale"].get<double>() : dump["frameScale"].get<double>();
        double ox = f["origin"][0], oy = f["origin"][1];
        for (const Json& s : f["segments"]) {
            // operator[] makes an entry even for a segment that adds no points, so the size
            // comparison in ExpectSamePlaces counts segments and not just those with geometry.
            std::vector<PaperPoint>& out = points[s["id"].get<int>()];
            // Paper place is (origin + raw) * scale. With origin x 120.5 and scale 0.5, raw x 10
            // lies at 130.5 * 0.5 = 65.25 mm. The origin is in raw units and is added before
            // scaling.
            auto add = [&](double x, double y) { out.push_back({(ox + x) * scale, (oy + y) * scale}); };
            auto addList = [&](const Json& list) {
                for (const Json& p : list)
                    add(p[0], p[1]);
            };
            for (const Json& e : s["elements"]) {
                // An element with none of the keys below adds no point, so a new element kind
                // needs its own branch here or its moves go unchecked.
                if (e.contains("line")) {
                    const Json& g = e["line"];
                    add(g[0], g[1]);
                    add(g[2], g[3]);
                } else if (e.contains("circle")) {
                    const Json& g = e["circle"];
                    add(g[0], g[1]);
                    // The extra point turns a wrong radius into a wrong place: centre 5 with
                    // radius 2 gives x 7, and a radius left unscaled by a move would shift that
                    // point on paper.
                    add(g[0].get<double>() + g[2].get<double>(), g[1]);
                } else if (e.contains("arc")) {
                    const Json& g = e["arc"];
                    add(g[0], g[1]);
                    add(g[2], g[3]);
                    add(g[4], g[5]);
                    add(g[0].get<double>() + g[6].get<double>(), g[1]);
                } else if (e.contains("point")) {
                    add(e["point"][0], e["point"][1]);
                } else if (e.contains("polyline")) {
                    addList(e["polyline"]);
                } else if (e.contains("rectangle")) {
                    const Json& g = e["rectangle"];
                    add(g[0], g[1]);
                    add(g[2], g[3]);
                } else if (e.contains("dimension")) {
                    addList(e["dimension"]["points"]);
                } else if (e.contains("comment")) {
                    // Just the anchor is compared. Character sizes and angle are paper properties
                    // that the tests check separately.
                    add(e["comment"]["at"][0], e["comment"]["at"][1]);
                }
            }
        }
    }
    return points;
}

// Equal map sizes plus a match for each expected id mean that both sides hold the same ids. The
// ASSERT checks come before at() and the indexing, so neither can go out of range. In googletest a
// failed ASSERT leaves this helper alone, and the calling test runs on.
void ExpectSamePlaces(const std::map<int, std::vector<PaperPoint>>& expected,
                      const std::map<int, std::vector<PaperPoint>>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [id, points] : expected) {
        ASSERT_EQ(actual.count(id), 1u) << "segment " << id;
        const std::vector<PaperPoint>& got = actual.at(id);
        ASSERT_EQ(points.size(), got.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // The two sides reach the same place through different sums and products, so they may
            // differ by rounding. 1e-9 mm allows for that and no visible shift.
            EXPECT_NEAR(got[i].x, points[i].x, 1e-9) << "segment " << id << " point " << i;
            EXPECT_NEAR(got[i].y, points[i].y, 1e-9) << "segment " << id << " point " << i;
        }
    }
}

// Returns the segment ids of a result list in list order and uses the list up on the way. A test
// that needs the same list for a later call has to run its search again.
std::vector<int> ListSegments(int list)
{
    std::vector<int> segments;
    int handle = VekIddOpenApIdData(list, 1);
    VekIdEntry entry;
    // The head and next calls return 0 while they deliver an entry, so an empty list ends the loop
    // at once and gives an empty vector.
    for (int r = VekIddGetHeadApIdData(handle, &entry); r == 0;
         r = VekIddGetNextApIdData(handle, &entry))
        segments.push_back(entry.segment);
    // Both calls are needed at the end: the fixture expects that no result list is left open when
    // a test finishes.
    VekIddInitApIdData(handle);
    VekIddCloseApIdData(handle);
    return segments;
}

// A little of everything, in both frames.
Json Mixed(double scale, double frameScale)
{
    Json d = EmptyDrawing(scale, frameScale);
    Json comment = Comment("mixed", 4, 6, 3.5, 7.0);
    comment["comment"]["fields"] = {{"120", 1.5}};
    for (int frame : {1, 2}) {
        AddSegment(d, frame, 0,
                   {Line(0, 0, 10, 0), Circle(5, 5, 2), Arc(5, 5, 7, 5, 5, 7, 2), PointElement(1, 9),
                    Json{{"polyline", {{0, 0}, {1, 2}, {3, 1}}}}, Rectangle(-4, -3, 0, 0)});
        // The measured points are 10 apart in x, which is where the measure of 10.0 expected in
        // later tests comes from.
        AddSegment(d, frame, 1, {Dimension(16, {0, 0}, {10, 0}, {5, -4})});
        AddSegment(d, frame, 2, {comment});
    }
    return d;
}

// Drops the returned state. Tests that care whether the value is live or frozen call
// VekDimGetMeasure themselves.
double Measure(int element)
{
    double m = 0.0;
    VekDimGetMeasure(element, &m);
    return m;
}

class EditingRules : public ::testing::Test {
protected:
    // Runs after each test of the fixture. ListSegments closes the list it reads; a test that
    // leaves its last result unread calls VekIddClearSysIdData before it ends, or this check
    // fails.
    void TearDown() override { EXPECT_EQ(VekHostOpenResultListCount(), 0); }
    TestFolder folder;
};

// Adds the origin to the raw coordinates and then sets the origin to zero. For the line's end,
// (120.5 + 10) * 0.5 becomes (0 + 130.5) * 0.5, which is 65.25 mm both times.
TEST_F(EditingRules, ShiftByTheOriginKeepsEveryPlaceOnPaper)
{
    Json d = Mixed(0.5, 1.0);
    SetOrigin(d, 1, 120.5, -30.25);
    OpenDrawing(folder.File(L"shift.pls"), d);
    auto before = PaperPoints(DumpDrawing());

    VekEnvSetFrame(1);
    // Read before the edit, because the shift needs the old origin and the later call replaces it.
    VekPoint origin;
    ASSERT_EQ(VekEnvGetOriginPosition(&origin), 0);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 8), 0);
    // Moves the segments of list 8 by the step from the first point to the second, without turning
    // (0.0) or scaling (1.0), and puts the result into list 9.
    ASSERT_EQ(VekSgmEditSegment2(8, {0.0, 0.0}, origin, 0.0, 1.0, 1, 9), 0);
    // Takes the new origin itself and not an offset: the dump is expected to show 0, 0 afterwards,
    // not the old 120.5, -30.25.
    ASSERT_EQ(VekEnvMoveOriginPosition({0.0, 0.0}), 0);

    Json after = DumpDrawing();
    ExpectSamePlaces(before, PaperPoints(after));
    EXPECT_EQ(after["frames"][0]["origin"], Json::array({0.0, 0.0}));
    EXPECT_EQ(ListSegments(9).size(), 3u);
    EXPECT_EQ(after["modified"], true);
}

TEST_F(EditingRules, ScalingAboutABasePointKeepsAnnotationSizes)
{
    OpenDrawing(folder.File(L"scale.pls"), Mixed(1.0, 1.0));
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    std::vector<int> segments = ListSegments(0);
    ASSERT_EQ(segments.size(), 3u);
    // Looked up through the list, whose order follows Mixed: index 1 is the dimension segment and
    // index 2 the comment segment.
    int dimension = VekSgmGetHeadElementId(segments[1]);
    int comment = VekSgmGetHeadElementId(segments[2]);
    // ListSegments used up list 0, and the edit below takes its segments from that list.
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    // A second dimension, frozen, keeps its value.
    ASSERT_EQ(VekDimSetMeasure(dimension, VEK_MEASURE_FROZEN, 10.0), 0);
    VekCommentRecord cBefore;
    ASSERT_EQ(VekCmtGetComment(comment, &cBefore), 0);
    Json before = DumpDrawing();

    // Base and target are the same point, so 5, 5 stays put and a coordinate p becomes 5 + (p - 5)
    // * 2. The line's x values 0 and 10 become -5 and 15.
    ASSERT_EQ(VekSgmEditSegment2(0, {5.0, 5.0}, {5.0, 5.0}, 0.0, 2.0, 1, 1), 0);
    // The edit changes segments in place: the ids and their order are the same as before.
    EXPECT_EQ(ListSegments(1), segments);

    Json after = DumpDrawing();
    const Json& figure = after["frames"][0]["segments"][0]["elements"];
    EXPECT_EQ(figure[0]["line"], Json::array({-5.0, -5.0, 15.0, -5.0}));
    // The centre is the base point and stays, while the radius is a length in the drawing and
    // doubles from 2 to 4.
    EXPECT_EQ(figure[1]["circle"], Json::array({5.0, 5.0, 4.0}));
    EXPECT_EQ(figure[2]["arc"], Json::array({5.0, 5.0, 9.0, 5.0, 5.0, 9.0, 4.0}));
    // Corner by corner: -4 gives 5 - 18 = -13, -3 gives 5 - 16 = -11, and 0 gives -5.
    EXPECT_EQ(figure[5]["rectangle"], Json::array({-13.0, -11.0, -5.0, -5.0}));
    // Annotation sizes are paper millimetres: unchanged.
    const Json& dim = after["frames"][0]["segments"][1]["elements"][0]["dimension"];
    EXPECT_EQ(dim["charSize"], before["frames"][0]["segments"][1]["elements"][0]["dimension"]["charSize"]);
    EXPECT_EQ(dim["arrows"], before["frames"][0]["segments"][1]["elements"][0]["dimension"]["arrows"]);
    // Frozen at 10.0 before the edit. A live measure would now read 20.0.
    EXPECT_EQ(Measure(dimension), 10.0);
    VekCommentRecord cAfter;
    ASSERT_EQ(VekCmtGetComment(comment, &cAfter), 0);
    // The anchor moves like any other point: 4 becomes 5 - 2 = 3 and 6 becomes 5 + 2 = 7.
    EXPECT_EQ(cAfter.x, 3.0);
    EXPECT_EQ(cAfter.y, 7.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cAfter.charSize[i], cBefore.charSize[i]);
    EXPECT_EQ(*VekCmtField(&cAfter, 120), 1.5);
    // The title frame is not touched.
    EXPECT_EQ(after["frames"][1], before["frames"][1]);
}

TEST_F(EditingRules, LiveMeasuresFollowTheGeometry)
{
    OpenDrawing(folder.File(L"live.pls"), Mixed(1.0, 1.0));
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    int dimension = VekSgmGetHeadElementId(ListSegments(0)[1]);
    double m = 0.0;
    EXPECT_EQ(VekDimGetMeasure(dimension, &m), VEK_MEASURE_LIVE);
    EXPECT_EQ(m, 10.0);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    // List 0 is both input and output here, so the next edit can work on it without another
    // search. The measure follows the geometry: 10 * 0.25 = 2.5.
    ASSERT_EQ(VekSgmEditSegment2(0, {0.0, 0.0}, {0.0, 0.0}, 0.0, 0.25, 1, 0), 0);
    EXPECT_EQ(VekDimGetMeasure(dimension, &m), VEK_MEASURE_LIVE);
    EXPECT_EQ(m, 2.5);
    ASSERT_EQ(VekDimSetMeasure(dimension, VEK_MEASURE_FROZEN, m), 0);
    // Brings the geometry back to its first size. A live measure would return to 10.0, but the
    // frozen one has to stay at 2.5.
    ASSERT_EQ(VekSgmEditSegment2(0, {0.0, 0.0}, {0.0, 0.0}, 0.0, 4.0, 1, 0), 0);
    EXPECT_EQ(VekDimGetMeasure(dimension, &m), VEK_MEASURE_FROZEN);
    EXPECT_EQ(m, 2.5);
    // A state other than live or frozen is refused with -1.
    EXPECT_EQ(VekDimSetMeasure(dimension, 3, 1.0), -1);
    VekIddClearSysIdData();
}

TEST_F(EditingRules, TurningMovesPointsAndTextDirection)
{
    OpenDrawing(folder.File(L"turn.pls"), Mixed(1.0, 1.0));
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    // The turn is about the base point and the step to the target comes after it: the line's end
    // 10, 0 turns to 0, 10 and then moves to 100, 10. In the other order it would end elsewhere.
    ASSERT_EQ(VekSgmEditSegment2(0, {0.0, 0.0}, {100.0, 0.0}, kPi / 2, 1.0, 1, 0), 0);
    Json after = DumpDrawing();
    const Json& line = after["frames"][0]["segments"][0]["elements"][0]["line"];
    // Compared with a tolerance because the cosine of kPi / 2 is not exactly zero in floating
    // point.
    EXPECT_NEAR(line[2].get<double>(), 100.0, 1e-12);
    EXPECT_NEAR(line[3].get<double>(), 10.0, 1e-12);
    const Json& comment = after["frames"][0]["segments"][2]["elements"][0]["comment"];
    EXPECT_NEAR(comment["angle"].get<double>(), kPi / 2, 1e-12);
    VekIddClearSysIdData();
}

// The frames have scales 0.5 and 2.0, so raw coordinates must grow by 2.0 / 0.5 = 4 for a segment
// to stay put on paper when it goes from frame 2 to frame 1.
TEST_F(EditingRules, TitleFrameMoveKeepsPlacesOnPaper)
{
    Json d = Mixed(0.5, 2.0);
    OpenDrawing(folder.File(L"move.pls"), d);
    auto before = PaperPoints(DumpDrawing());

    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 1), 0);
    std::vector<int> figure = ListSegments(1);
    // A search covers the frame set at that moment, so list 6 gets the title frame's segments and
    // list 1 above got the figure frame's.
    VekEnvSetFrame(2);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 6), 0);
    std::vector<int> title = ListSegments(6);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 6), 0);
    // Takes the segments of list 6 into frame 1 and puts the moved ones into list 5. Their ids
    // stay the same, which the comparison with title below relies on.
    ASSERT_EQ(VekSgmMoveFrame(6, 1, 9999, 5), 0);

    Json after = DumpDrawing();
    ExpectSamePlaces(before, PaperPoints(after));
    EXPECT_TRUE(DumpSegments(after, 2).empty());
    EXPECT_EQ(DumpSegments(after, 1).size(), 6u);
    EXPECT_EQ(ListSegments(5), title);
    // Sizes stay, a circle's radius scales with its place.
    const Json moved = SegmentsOfType(after, 0, 1)[1];
    // Raw 5, 5 with radius 2 times 4 gives 20, 20 with radius 8. On paper that is still 10 mm,
    // since 5 * 2.0 equals 20 * 0.5.
    EXPECT_EQ(moved["elements"][1]["circle"], Json::array({20.0, 20.0, 8.0}));
    const Json comment = SegmentsOfType(after, 2, 1)[1]["elements"][0]["comment"];
    EXPECT_EQ(comment["charSize"], Json::array({3.5, 3.5, 0.0, 7.0}));

    // Segments already in the figure frame are not moved.
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 1), 0);
    Json once = DumpDrawing();
    ASSERT_EQ(VekSgmMoveFrame(1, 1, 9999, 5), 0);
    EXPECT_EQ(DumpDrawing(), once);
    // The call succeeds, but its result list names moved segments, and here there are none.
    EXPECT_TRUE(ListSegments(5).empty());
    VekIddClearSysIdData();
}

TEST_F(EditingRules, InsertionLandsTheSourceOriginOnThePointAndReplacesTheList)
{
    // The source scale differs from the target's 0.01 on purpose. The expected coordinates show
    // that raw values are taken over without conversion.
    Json source = Mixed(0.02, 1.0);
    SetOrigin(source, 1, 500.0, 500.0); // origins play no part
    SetOrigin(source, 2, -7.0, 3.0);
    std::wstring sourcePath = folder.File(L"source.pls");
    WriteDrawing(sourcePath, source);

    Json target = EmptyDrawing(0.01, 1.0);
    AddSegment(target, 1, 0, {Line(-1, -1, -2, -2)});
    std::wstring targetPath = folder.File(L"target.pls");
    OpenDrawing(targetPath, target);
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 3), 0); // something already in the list

    ASSERT_EQ(VekFilInsertCadDrawing2(sourcePath.c_str(), {100.0, 200.0}, 0.0, 3, 0), 0);
    std::vector<int> inserted = ListSegments(3);
    // Three and not four: the target's own segment, which the search had put into list 3, is gone
    // from it.
    EXPECT_EQ(inserted.size(), 3u);

    Json after = DumpDrawing();
    EXPECT_EQ(after["path"], Utf8FromWide(targetPath));
    // The target keeps its own path and scale; the source's 0.02 is not taken over.
    EXPECT_EQ(after["scale"], 0.01);
    EXPECT_EQ(after["modified"], true);
    std::vector<Json> fromSource = SegmentsFromSource(after, sourcePath);
    ASSERT_EQ(fromSource.size(), 3u);
    for (size_t i = 0; i < fromSource.size(); ++i) {
        EXPECT_EQ(fromSource[i]["frame"], 1);
        EXPECT_EQ(fromSource[i]["id"], inserted[i]);
    }
    EXPECT_EQ(fromSource[0]["elements"][0]["line"], Json::array({100.0, 200.0, 110.0, 200.0}));
    EXPECT_EQ(fromSource[2]["elements"][0]["comment"]["at"], Json::array({104.0, 206.0}));
    EXPECT_EQ(fromSource[2]["elements"][0]["comment"]["charSize"],
              Json::array({3.5, 3.5, 0.0, 7.0}));
    EXPECT_EQ(SegmentsFromSource(after, L"").size(), 1u);

    // The title frame's content goes into the title frame.
    VekEnvSetFrame(2);
    ASSERT_EQ(VekFilInsertCadDrawing2(sourcePath.c_str(), {1.0, 2.0}, 0.0, 2, 0), 0);
    EXPECT_EQ(ListSegments(2).size(), 3u);
    EXPECT_EQ(SegmentsFromSource(DumpDrawing(), sourcePath, 2).size(), 3u);
}

// An insertion with nothing to insert is a success with an empty result, not an error. The three
// segments found before must not stay in list 0, or a caller would take them for inserted ones.
TEST_F(EditingRules, InsertingAnEmptyFrameGivesAnEmptyList)
{
    Json source = EmptyDrawing();
    AddSegment(source, 2, 0, {Line(0, 0, 1, 1)});
    std::wstring sourcePath = folder.File(L"title only.ulcad");
    WriteDrawing(sourcePath, source);
    OpenDrawing(folder.File(L"target.pls"), Mixed(1.0, 1.0));
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    Json before = DumpDrawing();

    ASSERT_EQ(VekFilInsertCadDrawing2(sourcePath.c_str(), {5.0, 5.0}, 0.0, 0, 0), 0);
    EXPECT_TRUE(ListSegments(0).empty());
    // The dump includes the modified flag, so this also checks that an empty insertion does not
    // mark the drawing as changed.
    EXPECT_EQ(DumpDrawing(), before);
}

TEST_F(EditingRules, TransientSegmentsArePreviewsOnly)
{
    OpenDrawing(folder.File(L"preview.pls"), Mixed(1.0, 1.0));
    VekEnvSetFrame(1);
    int segment = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
    ASSERT_GT(segment, 0);
    // Zeroed first, so the line starts at 0, 0 and only its end in d[2] and d[3] needs setting.
    VekPrimitive line = {};
    line.type = VEK_PRIMITIVE_LINE;
    line.d[2] = 50.0;
    line.d[3] = 25.0;
    int figure = VekFigCreateFigure(segment, &line);
    ASSERT_GT(figure, 0);
    VekStyleRecord style = {};
    style.style = 5;
    ASSERT_EQ(VekFigSetLineType2(figure, &style), 0);
    // Creating the segment, adding a line and setting its style all leave the flag alone when the
    // segment is transient.
    EXPECT_EQ(VekFilIsModified(), 0);

    Json dump = DumpDrawing();
    std::vector<Json> segments = DumpSegments(dump, 1);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[3]["transient"], true);
    EXPECT_EQ(segments[3]["elements"][0], Json({{"line", {0.0, 0.0, 50.0, 25.0}}, {"style", 5}}));

    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    EXPECT_EQ(ListSegments(0).size(), 3u);
    std::wstring saved = folder.File(L"saved.pls");
    // Saved while the preview still exists. Reopening the file at the end gives three segments,
    // which shows that the preview was not written.
    ASSERT_EQ(VekHostSaveDrawing(saved.c_str()), 0);

    VekHostDropTransientSegments();
    // Dropping ends both the segment id and the ids of its elements; type queries on them then
    // return -1.
    EXPECT_EQ(VekSgmGetType(segment), -1);
    EXPECT_EQ(VekElmGetType(figure), -1);
    EXPECT_EQ(DumpSegments(DumpDrawing(), 1).size(), 3u);
    ASSERT_EQ(VekHostOpenDrawing(saved.c_str()), 0);
    EXPECT_EQ(DumpSegments(DumpDrawing(), 1).size(), 3u);
}

// Previews made between permanent segments keep their place in a dump, are walked and deleted
// like any segment but never found by a search, and dropping them leaves every permanent segment in place.
TEST_F(EditingRules, PreviewsAmongPermanentSegments)
{
    OpenDrawing(folder.File(L"previews.pls"), Mixed(1.0, 1.0));
    VekEnvSetFrame(1);
    // Adds a horizontal line of length 1 starting at x, so a segment can be recognised later by
    // its x value.
    auto lineIn = [](int segment, double x) {
        VekPrimitive line = {};
        line.type = VEK_PRIMITIVE_LINE;
        line.d[0] = x;
        line.d[2] = x + 1.0;
        return VekFigCreateFigure(segment, &line);
    };
    int preview = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
    int first = lineIn(preview, 1.0);
    int second = lineIn(preview, 2.0);
    int permanent = VekSgmCreateSegment(0, VEK_SEGMENT_PERMANENT);
    lineIn(permanent, 3.0);
    int deleted = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
    lineIn(deleted, 4.0);
    int later = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
    lineIn(later, 5.0);
    ASSERT_GT(first, 0);
    EXPECT_EQ(VekElmGetNextElementId(first), second);
    EXPECT_EQ(VekSgmGetElementCount(preview), 2);
    ASSERT_EQ(VekSgmDeleteSegment(deleted), 0);
    EXPECT_EQ(VekSgmGetType(deleted), -1);

    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    // Mixed's three segments plus the permanent one. The two remaining previews are passed over.
    EXPECT_EQ(ListSegments(0).size(), 4u);

    std::vector<Json> segments = DumpSegments(DumpDrawing(), 1);
    ASSERT_EQ(segments.size(), 6u);
    std::vector<int> ids;
    std::vector<bool> transient;
    for (const Json& s : segments) {
        ids.push_back(s["id"]);
        transient.push_back(s["transient"]);
    }
    // Ids grow in order of creation, and the dump lists segments by id whether they are transient
    // or not.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids[3], preview);
    EXPECT_EQ(ids[4], permanent);
    EXPECT_EQ(ids[5], later);
    EXPECT_EQ(transient, (std::vector<bool>{false, false, false, true, false, true}));

    VekHostDropTransientSegments();
    EXPECT_EQ(VekElmGetType(first), -1);
    segments = DumpSegments(DumpDrawing(), 1);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[3]["id"], permanent);
    // Still the line made with x 3.0, so dropping the previews on either side did not touch its
    // content.
    EXPECT_EQ(segments[3]["elements"][0]["line"], Json::array({3.0, 0.0, 4.0, 0.0}));
}

TEST_F(EditingRules, CommentRecordsCarryTheirText)
{
    Json d = EmptyDrawing();
    Json kind35 = Comment("치수 35", 1, 2);
    kind35["comment"]["kind"] = 35;
    kind35["comment"]["fields"] = {{"120", 2.0}, {"176", 4.5}};
    AddSegment(d, 1, 2, {Comment("첫째 줄", 10, 20, 2.5, 5.0), kind35});
    OpenDrawing(folder.File(L"comments.pls"), d);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    int old = ListSegments(0).at(0);
    int first = VekSgmGetHeadElementId(old);
    int second = VekElmGetNextElementId(first);
    // For a comment element the element type is the comment's own kind, here 35.
    EXPECT_EQ(VekElmGetType(second), 35);

    VekCommentRecord a, b;
    ASSERT_EQ(VekCmtGetComment(first, &a), 0);
    ASSERT_EQ(VekCmtGetComment(second, &b), 0);
    EXPECT_EQ(a.kind, 33);
    EXPECT_EQ(a.charSize[3], 5.0);
    EXPECT_EQ(*VekCmtField(&b, 176), 4.5);
    ASSERT_EQ(VekSgmDeleteSegment(old), 0);
    // The failed read must leave the record as it was, because a is used again below to rebuild
    // the comment.
    EXPECT_EQ(VekCmtGetComment(first, &a), -1);

    // The records still name their texts after their elements are gone.
    int rebuilt = VekSgmCreateSegment(VEK_SEGMENT_COMMENT, VEK_SEGMENT_PERMANENT);
    // Moves the anchor from y 20 to 10, the place expected in the dump.
    a.y -= 10.0;
    int line = VekCmtCreateNormal(rebuilt, &a);
    ASSERT_GT(line, 0);
    const double sizes[4] = {5.0, 5.0, 0.0, 10.0};
    ASSERT_EQ(VekCmtSetCharSize(line, sizes), 0);
    *VekCmtField(&b, 120) = 8.0;
    int other = VekCmtCreateNormal(rebuilt, &b);
    ASSERT_GT(other, 0);
    // Changed in the record after creation, so the angle reaches the drawing through the amend
    // call alone.
    b.angle = 0.25;
    ASSERT_EQ(VekCmtAmendComment(other, &b), 0);

    std::vector<Json> segments = SegmentsOfType(DumpDrawing(), 2);
    ASSERT_EQ(segments.size(), 1u);
    const Json& e = segments[0]["elements"];
    EXPECT_EQ(e[0]["comment"]["text"], "첫째 줄");
    EXPECT_EQ(e[0]["comment"]["at"], Json::array({10.0, 10.0}));
    EXPECT_EQ(e[0]["comment"]["charSize"], Json::array({5.0, 5.0, 0.0, 10.0}));
    EXPECT_EQ(e[1]["comment"]["text"], "치수 35");
    EXPECT_EQ(e[1]["comment"]["kind"], 35);
    EXPECT_EQ(e[1]["comment"]["angle"], 0.25);
    EXPECT_EQ(e[1]["comment"]["fields"], Json({{"120", 8.0}, {"176", 4.5}}));

    VekCommentRecord blank = {};
    blank.kind = 40;
    // A zeroed record with nothing but a kind set is refused, in contrast to the records read from
    // real comments.
    EXPECT_EQ(VekCmtCreateNormal(rebuilt, &blank), -1);
    VekIddClearSysIdData();
}

TEST_F(EditingRules, DimensionSizesAndArrows)
{
    Json d = EmptyDrawing();
    AddSegment(d, 1, 1, {Dimension(12, {0, 0}, {0, 40}, {-6, 20}), Line(0, 0, 1, 1)});
    OpenDrawing(folder.File(L"dims.pls"), d);
    ASSERT_EQ(VekSgmSearchSegment(0, AcceptAll, 0), 0);
    int segment = ListSegments(0).at(0);
    int dim = VekSgmGetHeadElementId(segment);
    int line = VekElmGetNextElementId(dim);
    EXPECT_EQ(VekElmGetType(dim), VEK_ELEMENT_DIMENSION);

    VekDimensionRecord record;
    ASSERT_EQ(VekDimGetDimension(dim, &record), 0);
    EXPECT_EQ(record.kind, 12);
    // Asking for dimension data of a line fails with -1, and so does asking for its measure.
    EXPECT_EQ(VekDimGetDimension(line, &record), -1);
    double m;
    EXPECT_EQ(VekDimGetMeasure(line, &m), -1);

    VekDimCharSize sizes;
    ASSERT_EQ(VekDimGetCharSize(dim, &sizes), 0);
    EXPECT_EQ(sizes.size[0], 2.5);
    // Sizes are read, changed in one entry and written back whole, so the other two keep their
    // values: 2.5, 2.5, 1.0 becomes 1.3, 2.5, 1.0.
    sizes.size[0] = 1.3;
    ASSERT_EQ(VekDimSetCharSize(dim, &sizes), 0);
    VekArrowRecord arrow;
    // Arrows are numbered from 1: number 2 is the second entry in the dump, and 3 is refused
    // below.
    ASSERT_EQ(VekDimGetArrow(dim, 2, &arrow), 0);
    EXPECT_EQ(arrow.size1, 3.0);
    arrow.size2 = 0.5;
    ASSERT_EQ(VekDimSetArrow(dim, 2, &arrow), 0);
    EXPECT_EQ(VekDimGetArrow(dim, 3, &arrow), -1);

    const Json saved = SegmentsOfType(DumpDrawing(), 1)[0]["elements"][0]["dimension"];
    EXPECT_EQ(saved["charSize"], Json::array({1.3, 2.5, 1.0}));
    EXPECT_EQ(saved["arrows"], Json::array({{3.0, 1.0}, {3.0, 0.5}}));
    // The points are 40 apart in y, and new sizes and arrows do not change the measure.
    EXPECT_EQ(saved["measure"], 40.0);
}

TEST(ArcCheck, PointsOnTheCounterClockwiseSweep)
{
    struct Case {
        double start, end; // angles of the end points, degrees
        double at;         // angle of the point, degrees
        double radius;     // distance of the point from the centre
        int expected;
    };
    // Both end points count as on the arc. 270 to 90 passes through 0 and so holds 0 but not 180,
    // while 90 to 0 goes the long way round and holds 180. The last two vary the distance: 10.5 is
    // off the arc, and an error of 1e-9 is within tolerance.
    const Case cases[] = {
        {0, 90, 45, 10, VEK_ON_ARC},  {0, 90, 90, 10, VEK_ON_ARC}, {0, 90, 0, 10, VEK_ON_ARC},
        {0, 90, 180, 10, 0},          {0, 180, 90, 10, VEK_ON_ARC}, {0, 180, 270, 10, 0},
        {270, 90, 0, 10, VEK_ON_ARC}, {270, 90, 180, 10, 0},        {90, 0, 180, 10, VEK_ON_ARC},
        {0, 90, 45, 10.5, 0},         {0, 90, 45, 10.000000001, VEK_ON_ARC},
    };
    for (const Case& c : cases) {
        auto at = [](double degrees, double r) {
            double t = degrees * kPi / 180.0;
            // The centre is away from 0, 0, so a check that forgot to subtract it would fail.
            return VekPoint{3.0 + r * std::cos(t), -2.0 + r * std::sin(t)};
        };
        VekPoint p1 = at(c.start, 10), p2 = at(c.end, 10), q = at(c.at, c.radius);
        VekPrimitive arc = {};
        arc.type = VEK_PRIMITIVE_ARC;
        // Order of the values: centre, start point, end point, radius.
        double d[7] = {3.0, -2.0, p1.x, p1.y, p2.x, p2.y, 10.0};
        std::copy(d, d + 7, arc.d);
        EXPECT_EQ(VekAriOnchkArc(&arc, &q), c.expected)
            << c.start << " to " << c.end << ", point at " << c.at << " r " << c.radius;
    }
}

TEST_F(EditingRules, ChangesMakeTheDrawingModifiedViewsDoNot)
{
    std::wstring path = folder.File(L"flag.pls");
    WriteDrawing(path, Mixed(1.0, 1.0));
    struct Step {
        const char* what;
        bool modifies;
        void (*run)();
    };
    // Static because the steps are plain function pointers: a lambda converts to one only without
    // captures, and it can use a static local without capturing it.
    static std::wstring source;
    source = path;
    const Step steps[] = {
        {"frame", false, [] { VekEnvSetFrame(2); }},
        {"display", false, [] { VekEnvMoveDisplayPosition({5.0, 5.0}); }},
        {"zoom", false, [] { VekFilFitZoom2(0, 0, 10, 10); }},
        {"search", false, [] { VekSgmSearchSegment(0, AcceptAll, 0); }},
        {"preview", false, [] { VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT); }},
        {"origin", true, [] { VekEnvMoveOriginPosition({1.0, 1.0}); }},
        {"scale", true, [] { VekEnvSetScale(2.0); }},
        {"new segment", true, [] { VekSgmCreateSegment(2, 0); }},
        {"delete", true, [] {
             // The search fills the list that the next call reads. It does not set the flag
             // itself, as the search step above checks, so the result belongs to the deletion.
             VekSgmSearchSegment(0, AcceptAll, 0);
             VekSgmDeleteSegment(ListSegments(0)[0]);
         }},
        {"edit", true, [] {
             VekSgmSearchSegment(0, AcceptAll, 0);
             VekSgmEditSegment2(0, {0, 0}, {1, 0}, 0.0, 1.0, 1, 0);
         }},
        {"move frame", true, [] {
             VekEnvSetFrame(2);
             VekSgmSearchSegment(0, AcceptAll, 0);
             VekSgmMoveFrame(0, 1, 9999, 5);
         }},
        {"insert", true, [] { VekFilInsertCadDrawing2(source.c_str(), {0, 0}, 0.0, 3, 0); }},
        {"touch", true, [] { VekHostTouchDrawing(); }},
    };
    for (const Step& step : steps) {
        // Reopened for each step, so a flag set by one step or a segment it deleted cannot affect
        // the next.
        ASSERT_EQ(VekHostOpenDrawing(path.c_str()), 0);
        step.run();
        EXPECT_EQ(VekFilIsModified(), step.modifies ? 1 : 0) << step.what;
    }
    VekIddClearSysIdData();
}

TEST_F(EditingRules, ViewIsKeptWithTheDrawing)
{
    OpenDrawing(folder.File(L"view.pls"), Mixed(1.0, 1.0));
    ASSERT_EQ(VekEnvMoveDisplayPosition({-10.0, 4.0}), 0);
    // Display moves add up, unlike the origin call: -10 + 2 = -8 and 4 + 1 = 5.
    ASSERT_EQ(VekEnvMoveDisplayPosition({2.0, 1.0}), 0);
    ASSERT_EQ(VekFilFitZoom2(-5, -6, 50, 60), 0);
    Json view = DumpDrawing()["view"];
    EXPECT_EQ(view["display"], Json::array({-8.0, 5.0}));
    EXPECT_EQ(view["zoom"], Json::array({-5.0, -6.0, 50.0, 60.0}));
}

} // namespace
