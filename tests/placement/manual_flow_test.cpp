// Manual placement through the host: the rubber-band preview of the next drawing's frames, one
// click per drawing, the prompt naming each drawing, the workspace removed at the end.
#include <string>
#include <vector>

#include "flow_session.h"
#include "support/drawing_fixture.h"

namespace {

// A drawing with a figure line and a title line, so that both boxes differ.
nlohmann::json FramedDrawing(double figureW, double figureH, double titleX, double titleH)
{
    nlohmann::json drawing = LineDrawing(0, 0, figureW, figureH);
    testdrawing::AddSegment(drawing, 2, 0,
                            nlohmann::json::array({testdrawing::Line(titleX, 0, figureW, titleH)}));
    return drawing;
}

// The eight preview lines for a cursor at (x, y): the figure box (style 1), then the title box
// (style 5), each bottom, right, top, left.
std::vector<PreviewLine> ExpectedPreview(double x, double y, const Extent& f, const Extent& t)
{
    std::vector<PreviewLine> lines;
    for (const auto& [box, style] : {std::pair{f, 1}, std::pair{t, 5}}) {
        const double x1 = x + box.xmin, y1 = y + box.ymin, x2 = x + box.xmax, y2 = y + box.ymax;
        lines.push_back({x1, y1, x2, y1, style});
        lines.push_back({x2, y1, x2, y2, style});
        lines.push_back({x2, y2, x1, y2, style});
        lines.push_back({x1, y2, x1, y1, style});
    }
    return lines;
}

void ExpectPreview(const nlohmann::json& dump, const std::vector<PreviewLine>& expected)
{
    const std::vector<PreviewLine> got = PreviewLines(dump);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("preview line " + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(got[i].x1, expected[i].x1);
        EXPECT_DOUBLE_EQ(got[i].y1, expected[i].y1);
        EXPECT_DOUBLE_EQ(got[i].x2, expected[i].x2);
        EXPECT_DOUBLE_EQ(got[i].y2, expected[i].y2);
        EXPECT_EQ(got[i].style, expected[i].style);
    }
}

class ManualPlacement : public PlacementSession {};

TEST_F(ManualPlacement, PreviewFollowsTheCursorAndEachClickPlacesTheNextDrawing)
{
    HostCase host;
    host.WriteJson("host.pls", HostDrawing());
    host.WriteJson("a.pls", FramedDrawing(100, 50, 60, 20));
    host.WriteJson("b.pls", FramedDrawing(80, 40, 50, 10));
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls"}, {0, 0, 1}) + R"(
        move 10 20
        dump moved1.json
        move 30 40
        dump moved2.json
        end
        point 0 0
        move 500 500
        dump moved3.json
        point 300 0
        dump placed.json
    )");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    // Motions draw the preview at the cursor, replacing the one before, and place nothing.
    const nlohmann::json moved1 = host.ReadJson("moved1.json");
    ExpectPreview(moved1, ExpectedPreview(10, 20, {0, 0, 100, 50}, {60, 0, 100, 20}));
    EXPECT_EQ(InsertedSegmentCount(moved1), 0);
    ExpectPreview(host.ReadJson("moved2.json"),
                  ExpectedPreview(30, 40, {0, 0, 100, 50}, {60, 0, 100, 20}));
    // After the first click the preview shows the second drawing.
    ExpectPreview(host.ReadJson("moved3.json"),
                  ExpectedPreview(500, 500, {0, 0, 80, 40}, {50, 0, 80, 10}));

    const nlohmann::json placed = host.ReadJson("placed.json");
    ExpectLandings(placed, {{"a.pls", 0, 0}, {"b.pls", 300, 0}});
    const auto titles = PlacedByFile(placed, 2);
    ASSERT_EQ(titles.count("a.pls"), 1u);
    ASSERT_EQ(titles.count("b.pls"), 1u);
    EXPECT_DOUBLE_EQ(titles.at("a.pls").xmin, 60);
    EXPECT_DOUBLE_EQ(titles.at("b.pls").xmin, 350);
    EXPECT_EQ(placed.value("currentFrame", 0), 1);

    // The prompt names each drawing; the end button does not end the command.
    const int a = run.Find(L"prompt: 배치원점지시[a.pls]");
    const int b = run.Find(L"prompt: 배치원점지시[b.pls]");
    ASSERT_GE(a, 0) << run.Report();
    ASSERT_GT(b, a) << run.Report();
    EXPECT_EQ(run.Count(L"prompt: 배치원점지시[a.pls]"), 4) << "hand-over, two motions, end button";
    EXPECT_EQ(run.Count(L"done"), 1);
    EXPECT_GT(run.Find(L"done"), b);
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();

    // The workspace with the drawings' copies is gone.
    EXPECT_FALSE(host.Exists("host/vek_ap/Tmp"));
}

// A drawing that cannot be inserted whole is taken out again and counts as placed: the prompt
// names the next drawing, its preview is drawn in the figure frame, and the next click places it.
// With the user's drawing at 2:1 and frame scale 1, the title frame of a drawing set at
// x = 1e308 would land beyond the doubles: its figure frame is in when the host refuses it.
TEST_F(ManualPlacement, ADrawingThatCannotGoInWholeIsTakenOutAndTheNextClickPlacesTheNextOne)
{
    HostCase host;
    host.WriteJson("host.pls", testdrawing::EmptyDrawing(2.0, 1.0));
    host.WriteJson("a.pls", FramedDrawing(100, 50, 60, 20));
    host.WriteJson("b.pls", FramedDrawing(80, 40, 50, 10));
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls"}, {0, 0, 1}) + R"(
        point 1e308 0
        dump failed.json
        move 10 20
        dump moved.json
        point 300 0
        dump placed.json
    )");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    const std::wstring failure = L"error: 도면을 합성할수 없습니다.(표제프레임)";
    EXPECT_EQ(run.Starting(L"error: "), std::vector<std::wstring>{failure}) << run.Report();
    EXPECT_EQ(InsertedSegmentCount(host.ReadJson("failed.json")), 0) << "the figure frame is taken out";

    int previewInFigure = 0;
    int previewElsewhere = 0;
    for (const nlohmann::json& s : testdrawing::DumpSegments(host.ReadJson("moved.json")))
        if (s.value("transient", false)) ++(s["frame"] == 1 ? previewInFigure : previewElsewhere);
    EXPECT_EQ(previewInFigure, 8);
    EXPECT_EQ(previewElsewhere, 0);

    EXPECT_EQ(run.Count(L"prompt: 배치원점지시[a.pls]"), 1) << run.Report();
    EXPECT_GT(run.Find(L"prompt: 배치원점지시[b.pls]"), run.Find(failure)) << run.Report();
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();

    const nlohmann::json placed = host.ReadJson("placed.json");
    ExpectLandings(placed, {{"b.pls", 300, 0}});
    EXPECT_EQ(InsertedSegmentCount(placed), 2) << "the next drawing's figure and title, once";
    const auto titles = PlacedByFile(placed, 2);
    ASSERT_EQ(titles.count("b.pls"), 1u);
    // The title frame lands at (S / F) x the point.
    EXPECT_DOUBLE_EQ(titles.at("b.pls").xmin, 650);
}

} // namespace
