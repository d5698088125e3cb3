// The automatic layout through the host: bands (horizontal) or columns (vertical) by paper
// class, from one start point, at two drawing scales.
#include <string>
#include <vector>

#include "flow_session.h"
#include "support/drawing_fixture.h"

namespace {

struct LayoutCase {
    std::string what;
    std::string host;
    std::vector<Landing> landings; // the batch, in order, with where each drawing lands
};

void WriteLayoutDrawings(const HostCase& host)
{
    host.WriteJson("host.pls", HostDrawing());
    host.WriteJson("host001.pls", HostDrawing(0.01));
    host.WriteJson("a4u1.pls", LineDrawing(0, 0, 200, 280));  // class 6, A4 upright
    host.WriteJson("a4u2.pls", LineDrawing(0, 0, 200, 280));
    host.WriteJson("a4l1.pls", LineDrawing(0, 0, 280, 200));  // class 5, A4 lying
    host.WriteJson("a4l2.pls", LineDrawing(0, 0, 280, 200));
    host.WriteJson("a2.pls", LineDrawing(0, 0, 500, 400));    // class 3
    host.WriteJson("a0.pls", LineDrawing(0, 0, 1100, 800));   // class 1
    // Class 0, no standard size.
    host.WriteJson("wide500.pls", LineDrawing(0, 0, 500, 900));
    host.WriteJson("wide300.pls", LineDrawing(0, 0, 300, 900));
    host.WriteJson("tall500.pls", LineDrawing(0, 0, 1200, 500));
    host.WriteJson("tall300.pls", LineDrawing(0, 0, 1200, 300));
    host.WriteJson("long.pls", LineDrawing(0, 0, 1300, 100));
    host.WriteJson("high.pls", LineDrawing(0, 0, 100, 1300));
    // At scale 0.01, a sheet of P mm covers P * 100 units.
    host.WriteJson("s6a.pls", LineDrawing(0, 0, 20000, 28000, 0.01));
    host.WriteJson("s6b.pls", LineDrawing(0, 0, 20000, 28000, 0.01));
    host.WriteJson("s3.pls", LineDrawing(0, 0, 50000, 40000, 0.01));
}

// Runs every case as one command of one session from the start point (1000, 5000). The first
// case presses the end button before the start point.
void RunLayoutCases(int dir, int policy, const std::vector<LayoutCase>& cases)
{
    HostCase host;
    WriteLayoutDrawings(host);
    std::string script;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> files;
        for (const Landing& landing : cases[i].landings) files.push_back(landing.file);
        script += BatchLines(cases[i].host, files, {1, dir, policy});
        if (i == 0) script += "end\ndump before.json\n";
        script += "point 1000 5000\ndump case" + std::to_string(i) + ".json\n";
    }
    const SessionResult run = host.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();
    EXPECT_EQ(run.Count(L"done"), static_cast<int>(cases.size())) << run.Report();

    // The end button before the start point: the prompt is shown again, nothing is placed.
    const int firstDone = run.Find(L"done");
    int prompts = 0;
    for (int i = 0; i < firstDone; ++i)
        if (run.transcript[i] == L"prompt: 배치시작점지시 :") ++prompts;
    EXPECT_EQ(prompts, 2) << run.Report();
    EXPECT_EQ(InsertedSegmentCount(host.ReadJson("before.json")), 0);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const nlohmann::json dump = host.ReadJson("case" + std::to_string(i) + ".json");
        ExpectLandings(dump, cases[i].landings);
        EXPECT_EQ(dump.value("currentFrame", 0), 1) << "the saved frame is current again";
    }
}

class AutoLayout : public PlacementSession {};

// Bands of height 297 (A4 upright), 210 (A4 lying), 420 (A2), 841 (A0), 150 apart; sheets 40
// apart within a band; each sheet's origin at the centre of its cell.
TEST_F(AutoLayout, HorizontalBandsByPaperClass)
{
    RunLayoutCases(1, 0, {
        {"A4 upright only", "host.pls", {{"a4u1.pls", 1105, 4851.5}, {"a4u2.pls", 1355, 4851.5}}},
        {"A4 upright and A2", "host.pls", {{"a4u1.pls", 1105, 4851.5}, {"a2.pls", 1297, 4343}}},
        {"A4 upright and two A4 lying", "host.pls",
         {{"a4u1.pls", 1105, 4851.5}, {"a4l1.pls", 1148.5, 4448}, {"a4l2.pls", 1485.5, 4448}}},
        {"A4 upright and A0, the classes between take no room", "host.pls",
         {{"a4u1.pls", 1105, 4851.5}, {"a0.pls", 1594.5, 4132.5}}},
        {"two of no standard size, 500 and 300 wide", "host.pls",
         {{"wide500.pls", 1000, 5000}, {"wide300.pls", 1650, 5000}}},
        {"batch order differs from band order; no standard size last", "host.pls",
         {{"a2.pls", 1297, 4343}, {"a4u1.pls", 1105, 4851.5}, {"long.pls", 1000, 3983},
          {"a4u2.pls", 1355, 4851.5}}},
        {"scale 0.01: sheets grow, gaps stay 40 and 150", "host001.pls",
         {{"s6a.pls", 11500, -9850}, {"s6b.pls", 32540, -9850}, {"s3.pls", 30700, -45850}}},
    });
}

// Columns of width 210 (A4 upright), 297 (A4 lying), 594 (A2), 1189 (A0), 40 apart; sheets 150
// apart within a column.
TEST_F(AutoLayout, VerticalColumnsByPaperClass)
{
    RunLayoutCases(0, 1, {
        {"A4 upright only", "host.pls", {{"a4u1.pls", 1105, 4851.5}, {"a4u2.pls", 1105, 4404.5}}},
        {"A4 upright and A2", "host.pls", {{"a4u1.pls", 1105, 4851.5}, {"a2.pls", 1547, 4790}}},
        {"A4 upright and two A4 lying", "host.pls",
         {{"a4u1.pls", 1105, 4851.5}, {"a4l1.pls", 1398.5, 4895}, {"a4l2.pls", 1398.5, 4535}}},
        {"A4 upright and A0, the classes between take no room", "host.pls",
         {{"a4u1.pls", 1105, 4851.5}, {"a0.pls", 1844.5, 4579.5}}},
        {"two of no standard size, 500 and 300 high", "host.pls",
         {{"tall500.pls", 1000, 5000}, {"tall300.pls", 1000, 4350}}},
        {"batch order differs from column order; no standard size last", "host.pls",
         {{"a2.pls", 1547, 4790}, {"a4u1.pls", 1105, 4851.5}, {"high.pls", 1884, 5000},
          {"a4u2.pls", 1105, 4404.5}}},
        {"scale 0.01: sheets grow, gaps stay 40 and 150", "host001.pls",
         {{"s6a.pls", 11500, -9850}, {"s6b.pls", 11500, -39700}, {"s3.pls", 51740, -16000}}},
    });
}

// A drawing that cannot be inserted whole is reported and leaves nothing behind; its cell stays
// empty and the others are laid out as ever. Its title frame holds a line near the largest
// double, kept out of the measurement, that the scaling by frame scale 2 / 1 would take beyond
// the doubles: both frames are in when the host refuses it.
TEST_F(AutoLayout, ADrawingThatCannotGoInWholeLeavesItsCellEmpty)
{
    HostCase host;
    WriteLayoutDrawings(host);
    nlohmann::json unscalable = LineDrawing(0, 0, 200, 280);
    unscalable["frameScale"] = 2.0;
    testdrawing::AddSegment(unscalable, 2, 0, nlohmann::json::array({testdrawing::Line(1e308, 0, 1e308, 10)}),
                            nlohmann::json::array({5}));
    host.WriteJson("unscalable.pls", unscalable);
    const SessionResult run = host.Run(BatchLines("host.pls", {"a4u1.pls", "unscalable.pls", "a4u2.pls"}, {1, 1, 0}) +
                                       "point 1000 5000\ndump laid.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    EXPECT_EQ(run.Starting(L"error: "), std::vector<std::wstring>{L"error: 형상의 스케일을 조정할 수 없습니다.(error:1)"})
        << run.Report();
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();
    const nlohmann::json laid = host.ReadJson("laid.json");
    ExpectLandings(laid, {{"a4u1.pls", 1105, 4851.5}, {"a4u2.pls", 1605, 4851.5}});
    EXPECT_EQ(InsertedSegmentCount(laid), 2) << "nothing of the drawing that failed";
    EXPECT_EQ(laid.value("currentFrame", 0), 1) << "the saved frame is current again";
}

} // namespace
