// Spaced row placement through the host: the typed spacing, its test, and that it stays in
// force for the next command without touching the continuous flow's spacing.
#include <string>
#include <vector>

#include "flow_session.h"
#include "support/drawing_fixture.h"

namespace {

class RowPlacement : public PlacementSession {};

TEST_F(RowPlacement, TypedSpacingMovesPreviewAndDrawingAndLastsIntoTheNextCommand)
{
    HostCase host;
    host.WriteJson("host.pls", HostDrawing());
    host.WriteJson("a.pls", LineDrawing(10, 20, 110, 70)); // figure box 100 x 50, not at the origin
    host.WriteJson("b.pls", LineDrawing(0, 0, 60, 30));
    host.WriteJson("c.pls", LineDrawing(0, 0, 40, 40));
    host.WriteJson("d.pls", LineDrawing(0, 0, 40, 40));
    host.WriteJson("e.pls", LineDrawing(0, 0, 30, 30));
    const std::wstring refused = L"box: 적합한 숫자를 입력하세요(1).";
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls"}, {0, 0, 2}) +
        "move 0 0\n"
        "dump spacing20.json\n"
        "type 35\n"
        "move 0 0\n"
        "dump spacing35.json\n"
        "point 0 0\n"
        "type 1.5.2\n"
        // Refused: a minus sign, a leading blank, a letter, an exponent.
        "type -1\n"
        "type  1\n"
        "type a\n"
        "type 1e3\n"
        "point 500 0\n"
        "dump first.json\n" +
        BatchLines("host.pls", {"c.pls", "d.pls"}, {0, 0, 2}) +
        "point 0 0\n"
        "type\n" // empty text reads as 0
        "point 1000 0\n"
        "dump second.json\n" +
        BatchLines("host.pls", {"e.pls"}, {1, 0, 2}) +
        "point 0 0\n"
        "dump continuous.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    // The preview: the figure box's size, the spacing right of the cursor, style 2.
    for (const auto& [file, d] : {std::pair{"spacing20.json", 20.0}, std::pair{"spacing35.json", 35.0}}) {
        SCOPED_TRACE(file);
        const std::vector<PreviewLine> lines = PreviewLines(host.ReadJson(file));
        const std::vector<PreviewLine> expected = {
            {d, 0, d + 100, 0, 2}, {d + 100, 0, d + 100, 50, 2}, {d + 100, 50, d, 50, 2}, {d, 50, d, 0, 2}};
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].x1, expected[i].x1);
            EXPECT_DOUBLE_EQ(lines[i].y1, expected[i].y1);
            EXPECT_DOUBLE_EQ(lines[i].x2, expected[i].x2);
            EXPECT_DOUBLE_EQ(lines[i].y2, expected[i].y2);
            EXPECT_EQ(lines[i].style, 2);
        }
    }

    // 35, then 1.5 from "1.5.2"; the refused texts leave 1.5 in force.
    ExpectLandings(host.ReadJson("first.json"), {{"a.pls", 35, 0}, {"b.pls", 501.5, 0}});
    EXPECT_EQ(run.Count(refused), 4) << run.Report();
    // The next command starts with 1.5; an empty text gives 0.
    ExpectLandings(host.ReadJson("second.json"), {{"c.pls", 1.5, 0}, {"d.pls", 1000, 0}});
    // The continuous flow still has its own 20: the drawing's top edge is 20 below the point.
    const auto placed = PlacedByFile(host.ReadJson("continuous.json"));
    ASSERT_EQ(placed.count("e.pls"), 1u);
    EXPECT_DOUBLE_EQ(placed.at("e.pls").xmin, 0);
    EXPECT_DOUBLE_EQ(placed.at("e.pls").ymax, -20);

    EXPECT_EQ(run.Count(L"done"), 3) << run.Report();
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();
}

TEST_F(RowPlacement, ADrawingWithoutMeasurableFigureIsPreviewedAndPlacedAtItsOrigin)
{
    // Only a text in the figure frame: nothing widens its figure box.
    HostCase host;
    host.WriteJson("host.pls", HostDrawing());
    nlohmann::json text = testdrawing::EmptyDrawing(1.0, 1.0);
    testdrawing::AddSegment(text, 1, 2, nlohmann::json::array({testdrawing::Comment("note", 5, 5)}));
    host.WriteJson("t.pls", text);
    const SessionResult run = host.Run(BatchLines("host.pls", {"t.pls"}, {0, 0, 2}) +
                                       "move 100 50\n"
                                       "dump preview.json\n"
                                       "point 100 50\n"
                                       "dump placed.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    // A zero-size outline where the drawing's origin will go, not lines to the box sentinel.
    const std::vector<PreviewLine> lines = PreviewLines(host.ReadJson("preview.json"));
    ASSERT_EQ(lines.size(), 4u);
    for (const PreviewLine& line : lines) {
        EXPECT_DOUBLE_EQ(line.x1, 120);
        EXPECT_DOUBLE_EQ(line.y1, 50);
        EXPECT_DOUBLE_EQ(line.x2, 120);
        EXPECT_DOUBLE_EQ(line.y2, 50);
    }
    // The text keeps its place relative to the drawing's origin, which lands on the outline.
    bool found = false;
    const nlohmann::json placed = host.ReadJson("placed.json");
    for (const nlohmann::json& frame : placed["frames"])
        for (const nlohmann::json& segment : frame["segments"])
            for (const nlohmann::json& element : segment["elements"])
                if (element.contains("comment")) {
                    found = true;
                    EXPECT_DOUBLE_EQ(element["comment"]["at"][0].get<double>(), 125);
                    EXPECT_DOUBLE_EQ(element["comment"]["at"][1].get<double>(), 55);
                }
    EXPECT_TRUE(found);
}

TEST_F(RowPlacement, DrawingsBeyondTenMillionAreMeasuredLikeAnyOther)
{
    // Survey coordinates: every point of the drawing lies beyond 10^7.
    HostCase host;
    host.WriteJson("host.pls", HostDrawing());
    host.WriteJson("far.pls", LineDrawing(2e8, 5e8, 2e8 + 100, 5e8 + 50));
    const SessionResult run = host.Run(BatchLines("host.pls", {"far.pls"}, {0, 0, 2}) +
                                       "move 0 0\n"
                                       "dump preview.json\n"
                                       "point 0 0\n"
                                       "dump row.json\n" +
                                       BatchLines("host.pls", {"far.pls"}, {1, 0, 2}) +
                                       "point 1000 2000\n"
                                       "dump continuous.json\n" +
                                       BatchLines("host.pls", {"far.pls"}, {1, 1, 1}) +
                                       "point 1000 5000\n"
                                       "dump layout.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.Count(L"done"), 3) << run.Report();
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();

    // The row flow: the outline and the drawing beside the click, the spacing to its left.
    const std::vector<PreviewLine> lines = PreviewLines(host.ReadJson("preview.json"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_DOUBLE_EQ(lines[0].x1, 20);
    EXPECT_DOUBLE_EQ(lines[0].y1, 0);
    EXPECT_DOUBLE_EQ(lines[1].x2, 120);
    EXPECT_DOUBLE_EQ(lines[1].y2, 50);
    ExpectLandings(host.ReadJson("row.json"), {{"far.pls", 20, 0}}, 1e-5);
    // The continuous flow: the top edge 20 below the point, the left edge on its x.
    ExpectLandings(host.ReadJson("continuous.json"), {{"far.pls", 1000, 1930}}, 1e-5);
    // The automatic layout takes it for the A4 sheet it is: its origin at the A4 cell's centre.
    ExpectLandings(host.ReadJson("layout.json"), {{"far.pls", 1105 + 2e8, 4851.5 + 5e8}}, 1e-5);
}

} // namespace
