// Rescaling dimension and annotation sizes of segments in the emulated host.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "geometry/host_checks.h"
#include "geometry/rescale.h"

using namespace testdrawing;
using namespace geometrytest;

namespace {

// Spelled out because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;

// Takes the sizes the builder gives by default: charSize {2.5, 2.5, 1.0} and arrows of {3.0, 1.0},
// the values the tests expect wherever nothing was rescaled.
Json Measured(int kind)
{
    return Dimension(kind, {0.0, 0.0}, {30.0, 0.0}, {15.0, 5.0});
}

// Opens the drawing and gives the numbers of its frame-1 segments, in order.
std::vector<int> OpenSegments(const TestFolder& folder, const Json& drawing)
{
    OpenDrawing(folder.File(L"annotated.pls"), drawing);
    // Cleared after opening, so that ErrorMessages later reports what the call under test said and
    // nothing from the loading.
    VekHostClearTranscript();
    std::vector<int> ids;
    // The numbers are read back from the host because the rescale functions take a segment's
    // number, not its position in the file.
    for (const Json& s : DumpSegments(DumpDrawing(), 1)) ids.push_back(s["id"]);
    return ids;
}

// The result points into the segment passed in, so that segment must outlive it; do not pass a
// temporary and keep the reference.
const Json& DimensionOf(const Json& segment, size_t element)
{
    return segment["elements"][element]["dimension"];
}

// The comparison of the resulting vectors is exact, which also proves the rounding: 1.25 in place
// of 1.3 would fail.
std::vector<double> Values(const Json& list)
{
    return list.get<std::vector<double>>();
}

TEST(RescaleDimensions, OnlyTheRescaledKindsChange)
{
    TestFolder folder;
    const std::set<int> rescaled = {12, 16, 17, 20, 23, 26, 28, 29};
    Json drawing = EmptyDrawing();
    // Each kind gets a segment of its own. In a shared segment kind 12 would end the walk and the
    // kinds after it would stay unchanged for the wrong reason.
    for (int kind = 10; kind <= 31; ++kind) AddSegment(drawing, 1, 1, Json::array({Measured(kind)}));
    // The result is true for the kinds left alone as well: skipping a dimension is no failure.
    for (int id : OpenSegments(folder, drawing)) EXPECT_TRUE(RescaleDimensions(id, 0.5));

    // Dumped again, since the dump inside OpenSegments was taken before the rescaling.
    const std::vector<Json> segments = DumpSegments(DumpDrawing(), 1);
    // Kinds 10 to 31 inclusive make 31 - 10 + 1 = 22 segments.
    ASSERT_EQ(segments.size(), 22u);
    for (const Json& s : segments) {
        const Json& d = DimensionOf(s, 0);
        const int kind = d["kind"];
        SCOPED_TRACE(kind);
        if (rescaled.count(kind)) {
            // 2.5 x 0.5 = 1.25 rounds away from zero.
            EXPECT_EQ(Values(d["charSize"]), (std::vector<double>{1.3, 1.3, 0.5}));
            EXPECT_EQ(Values(d["arrows"][0]), (std::vector<double>{1.5, 0.5}));
            EXPECT_EQ(Values(d["arrows"][1]), (std::vector<double>{1.5, 0.5}));
        } else {
            EXPECT_EQ(Values(d["charSize"]), (std::vector<double>{2.5, 2.5, 1.0}));
            EXPECT_EQ(Values(d["arrows"][0]), (std::vector<double>{3.0, 1.0}));
        }
    }
    ExpectListsReleased();
}

TEST(RescaleDimensions, Kind12EndsTheWalkAndFactorOneStillRounds)
{
    TestFolder folder;
    Json odd = Measured(16);
    // Values with two decimals, so that rounding to one decimal is visible even where the factor
    // changes nothing.
    odd["dimension"]["charSize"] = {2.54, 1.06, 0.33};
    odd["dimension"]["arrows"] = Json::array({Json::array({3.14, 0.96}), Json::array({2.25, 0.04})});
    Json drawing = EmptyDrawing();
    // Kind 13 is passed over and the walk goes on; kind 12 is rescaled and then stops it. The last
    // one is of kind 16, which would be rescaled if it were reached.
    AddSegment(drawing, 1, 1, Json::array({Measured(13), Measured(12), Measured(16)}));
    AddSegment(drawing, 1, 1, Json::array({odd}));
    const std::vector<int> ids = OpenSegments(folder, drawing);
    // Stopping at kind 12 counts as success, unlike the stop at a foreign element in the next
    // test.
    EXPECT_TRUE(RescaleDimensions(ids[0], 2.0));
    EXPECT_TRUE(RescaleDimensions(ids[1], 1.0));

    const std::vector<Json> segments = DumpSegments(DumpDrawing(), 1);
    EXPECT_EQ(Values(DimensionOf(segments[0], 0)["charSize"]), (std::vector<double>{2.5, 2.5, 1.0}));
    EXPECT_EQ(Values(DimensionOf(segments[0], 1)["charSize"]), (std::vector<double>{5.0, 5.0, 2.0}));
    EXPECT_EQ(Values(DimensionOf(segments[0], 1)["arrows"][1]), (std::vector<double>{6.0, 2.0}));
    // Still the default size, though kind 16 is among the rescaled kinds: the walk ended one
    // element earlier.
    EXPECT_EQ(Values(DimensionOf(segments[0], 2)["charSize"]), (std::vector<double>{2.5, 2.5, 1.0}));
    const Json& rounded = DimensionOf(segments[1], 0);
    // With factor 1, 2.54 becomes 2.5, 1.06 becomes 1.1 and 0.33 becomes 0.3. Among the arrows
    // 2.25 goes up to 2.3, and 0.04 is rounded away to 0.
    EXPECT_EQ(Values(rounded["charSize"]), (std::vector<double>{2.5, 1.1, 0.3}));
    EXPECT_EQ(Values(rounded["arrows"][0]), (std::vector<double>{3.1, 1.0}));
    EXPECT_EQ(Values(rounded["arrows"][1]), (std::vector<double>{2.3, 0.0}));
}

TEST(RescaleDimensions, AnElementThatIsNoDimensionStopsWithAMessage)
{
    TestFolder folder;
    Json drawing = EmptyDrawing();
    // The line stands between two dimensions, so the test can tell what was done before the stop
    // from what was left undone.
    AddSegment(drawing, 1, 1, Json::array({Measured(16), Line(0, 0, 5, 5), Measured(16)}));
    const std::vector<int> ids = OpenSegments(folder, drawing);

    EXPECT_FALSE(RescaleDimensions(ids[0], 2.0));

    EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{L"치수정보를 확인할수 없습니다.(error:0)"});
    // Copied, not bound to a reference into the list: the vector returned by DumpSegments is gone
    // at the end of the statement.
    const Json segment = DumpSegments(DumpDrawing(), 1)[0];
    // There is no rollback: the dimension before the line keeps its doubled size although the call
    // returned false.
    EXPECT_EQ(Values(DimensionOf(segment, 0)["charSize"]), (std::vector<double>{5.0, 5.0, 2.0}));
    EXPECT_EQ(Values(DimensionOf(segment, 2)["charSize"]), (std::vector<double>{2.5, 2.5, 1.0}));
}

TEST(RescaleComment, OneLineKeepsItsPlaceAndSegment)
{
    TestFolder folder;
    Json drawing = EmptyDrawing();
    AddSegment(drawing, 1, 2, Json::array({Comment("one", 10, 20, 2.5, 5.0)}));
    const std::vector<int> ids = OpenSegments(folder, drawing);

    EXPECT_TRUE(RescaleComment(ids[0], 2.0));

    const std::vector<Json> segments = DumpSegments(DumpDrawing(), 1);
    ASSERT_EQ(segments.size(), 1u);
    // The same number as before shows that a single line is changed in place, not deleted and
    // created anew as in the multi-line case.
    EXPECT_EQ(segments[0]["id"], ids[0]);
    const Json& c = segments[0]["elements"][0]["comment"];
    EXPECT_EQ(Values(c["at"]), (std::vector<double>{10.0, 20.0}));
    // The 2.5 and the 5.0 given to Comment are both doubled; they appear in the list as the first
    // two values and the last.
    EXPECT_EQ(Values(c["charSize"]), (std::vector<double>{5.0, 5.0, 0.0, 10.0}));
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST(RescaleComment, MultiLineTextIsRebuiltLineByLine)
{
    TestFolder folder;
    // The step between lines is the first line's 5.0 times the factor 2, so 10. At angle 0 it goes
    // down: 50, 40, 30. With placement 3 the first line is raised by 22.5 to 72.5 and the others
    // follow at 62.5 and 52.5. At a right angle it goes along x: 100, 110, 120.
    const struct {
        const char* what;
        int placement;
        double angle;
        double x2, y2, x3, y3; // where lines 2 and 3 go; line 1 is at (100, y1)
        double y1;
    } cases[] = {
        {"placement 0", 0, 0.0, 100, 40, 100, 30, 50},
        {"placement 3 moves the text up first", 3, 0.0, 100, 62.5, 100, 52.5, 72.5},
        {"upright text steps to the right", 0, kPi / 2, 110, 50, 120, 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json lines = Json::array({Comment("a", 100, 50, 2.5, 5.0), Comment("b", -7, 3, 3.0, 7.0),
                                  Comment("c", 0, 0, 2.5, 5.0)});
        for (Json& line : lines) {
            line["comment"]["placement"] = c.placement;
            line["comment"]["angle"] = c.angle;
        }
        Json drawing = EmptyDrawing();
        AddSegment(drawing, 1, 2, lines);
        const std::vector<int> ids = OpenSegments(folder, drawing);

        EXPECT_TRUE(RescaleComment(ids[0], 2.0));

        const std::vector<Json> segments = DumpSegments(DumpDrawing(), 1);
        // One segment with three elements has become three segments with one element each.
        ASSERT_EQ(segments.size(), 3u);
        const double expected[3][2] = {{100, c.y1}, {c.x2, c.y2}, {c.x3, c.y3}};
        const char* texts[3] = {"a", "b", "c"};
        // Line "b" has its own character size doubled, 3 to 6, but its last value is 10 and not
        // 14: that one is taken from the first line.
        const std::vector<double> sizes[3] = {{5, 5, 0, 10}, {6, 6, 0, 10}, {5, 5, 0, 10}};
        for (int i = 0; i < 3; ++i) {
            // The old number must not come back, so a caller that holds it cannot go on using it
            // after a rebuild.
            EXPECT_NE(segments[i]["id"], ids[0]);
            EXPECT_EQ(segments[i]["type"], 2);
            ASSERT_EQ(segments[i]["elements"].size(), 1u);
            const Json& line = segments[i]["elements"][0]["comment"];
            EXPECT_EQ(line["text"], texts[i]);
            // A tolerance is needed here because the cosine of kPi / 2 is a tiny nonzero number in
            // doubles.
            EXPECT_NEAR(line["at"][0].get<double>(), expected[i][0], 1e-9);
            EXPECT_NEAR(line["at"][1].get<double>(), expected[i][1], 1e-9);
            EXPECT_EQ(Values(line["charSize"]), sizes[i]);
        }
    }
}

TEST(RescaleComment, KindFieldsScaleAndKind34StaysAsItIs)
{
    TestFolder folder;
    const struct {
        int kind;
        // Offsets of the fields expected to be doubled; those not listed must keep their value.
        // Kind 34 has an empty set, yet the call still succeeds.
        std::set<int> scaled;
    } cases[] = {
        {34, {}},
        {35, {120, 128, 136, 152, 160, 176}},
        {36, {104, 120, 128, 144}},
        {37, {136, 144, 184, 192}},
        {38, {136, 144, 184, 192}},
        {39, {200, 208, 216, 232, 240, 256, 264}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Json comment = Comment("field", 1, 2, 2.5, 5.0);
        comment["comment"]["kind"] = c.kind;
        // All 22 offsets from 96 to 264 start at 1.5, so a field scaled by mistake shows up as 3.0
        // just as a missed one shows up as 1.5.
        for (int offset = 96; offset <= 264; offset += 8)
            comment["comment"]["fields"][std::to_string(offset)] = 1.5;
        Json drawing = EmptyDrawing();
        // With a second element the segment looks like multi-line text. That it remains one
        // segment with two elements shows that these kinds do not take the rebuilding path.
        AddSegment(drawing, 1, 2, Json::array({comment, Comment("second", 1, -5)}));
        const std::vector<int> ids = OpenSegments(folder, drawing);

        EXPECT_TRUE(RescaleComment(ids[0], 2.0));

        const std::vector<Json> segments = DumpSegments(DumpDrawing(), 1);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0]["elements"].size(), 2u);
        const Json& after = segments[0]["elements"][0]["comment"];
        // Character size and place stay as they were; for these kinds the factor goes into the
        // fields alone.
        EXPECT_EQ(Values(after["charSize"]), (std::vector<double>{2.5, 2.5, 0.0, 5.0}));
        EXPECT_EQ(Values(after["at"]), (std::vector<double>{1.0, 2.0}));
        for (int offset = 96; offset <= 264; offset += 8)
            EXPECT_EQ(after["fields"][std::to_string(offset)].get<double>(), c.scaled.count(offset) ? 3.0 : 1.5)
                << "offset " << offset;
    }
}

TEST(RescaleComment, AFailedRebuildKeepsTheText)
{
    TestFolder folder;
    // Doubling 1.0e308 exceeds the largest double, about 1.8e308, and gives infinity, so the
    // failure comes when the new line is created and not when the old one is read.
    Json huge = Comment("b", 0, 0, 1.0e308, 5.0);
    const struct {
        const char* what;
        Json lines;
    } cases[] = {
        {"first element is no comment", Json::array({Line(0, 0, 1, 1), Comment("b", 0, 0)})},
        {"a later line cannot be read", Json::array({Comment("a", 0, 10), Line(0, 0, 1, 1), Comment("c", 0, 0)})},
        {"a later line cannot be created", Json::array({Comment("a", 0, 10), huge, Comment("c", 0, 0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json drawing = EmptyDrawing();
        AddSegment(drawing, 1, 2, c.lines);
        OpenSegments(folder, drawing);
        // Holds the segment numbers as well, so the comparison at the end also detects a text that
        // was deleted and created again, and new lines left behind by a rebuild that broke off.
        const Json before = DumpDrawing()["frames"];
        const int id = before[0]["segments"][0]["id"];

        EXPECT_FALSE(RescaleComment(id, 2.0));

        // The three failures share one message; the text does not tell which step failed.
        EXPECT_EQ(ErrorMessages(), std::vector<std::wstring>{L"주기정보를 확인할수 없습니다.(error:1)"});
        EXPECT_EQ(DumpDrawing()["frames"], before);
    }
}

} // namespace
