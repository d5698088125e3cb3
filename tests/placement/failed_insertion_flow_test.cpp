// A drawing that the host opens but cannot place, in every flow and at every place of the batch:
// it is reported once, nothing of it stays, it counts as placed, and the flow goes on with the
// next drawing and ends the command by itself.
#include <string>
#include <vector>

#include "flow_session.h"

namespace {

// A line across the doubles' range at 2:1 in a 1:1 drawing: its figure box is wider than a
// double holds, so the row and continuous flows find no place for it, and fitting it to the
// drawing's scale doubles it beyond the doubles.
nlohmann::json DrawingBeyondTheDoubles() { return LineDrawing(-1e308, 0, 1e308, 10, 2.0); }

struct Flow {
    const char* name;
    BatchSettings settings;
    nlohmann::json good;         // each of the four drawings that go in
    std::string (*points)();     // what the user does once the dialog is closed
    std::wstring failure;        // the one message the failed drawing gives
    std::vector<std::wstring> boxes;
    // Where the good drawing with this index in the batch lands; `placed` of them came before.
    Landing (*landing)(int index, int placed);
};

std::string FivePoints()
{
    std::string lines;
    for (int i = 0; i < 5; ++i) lines += "point " + std::to_string(i * 1000) + " 0\n";
    return lines;
}
std::string StartPoint() { return "point 1000 2000\n"; }
std::string LayoutPoint() { return "point 1000 5000\n"; }

const Flow kFlows[] = {
    // Horizontal band of A4 upright sheets (210 x 297 at 1:1, 40 apart) from the start point;
    // the failed drawing, of no standard size, had its place in a band below.
    {"AutomaticLayout", {1, 1, 0}, LineDrawing(0, 0, 200, 280), &LayoutPoint,
     L"error: 형상의 스케일을 조정할 수 없습니다.(error:0)", {},
     [](int, int placed) { return Landing{"", 1105.0 + 250.0 * placed, 4851.5}; }},
    // Drawings wider than A0, of no standard size, in one band from the start point, each 150
    // after the one before; the failed drawing, wider than the doubles, takes no room, so the
    // ones after it still go in.
    {"AutomaticLayoutNoStandardSize", {1, 1, 0}, LineDrawing(0, 0, 2000, 50), &LayoutPoint,
     L"error: 형상의 스케일을 조정할 수 없습니다.(error:0)", {},
     [](int, int placed) { return Landing{"", 1000.0 + 2150.0 * placed, 5000}; }},
    // One click a drawing: each drawing lands at its own click.
    {"Manual", {0, 0, 0}, LineDrawing(0, 0, 100, 50), &FivePoints,
     L"error: 형상의 스케일을 조정할 수 없습니다.(error:0)", {},
     [](int index, int) { return Landing{"", 1000.0 * index, 0}; }},
    // One click a drawing, 20 to the right of it.
    {"Row", {0, 0, 2}, LineDrawing(0, 0, 100, 50), &FivePoints,
     L"error: 도면을 합성할수 없습니다.(도형프레임)", {},
     [](int index, int) { return Landing{"", 1000.0 * index + 20, 0}; }},
    // One point, the drawings one below the other 20 apart; the failed one takes no room.
    {"Continuous", {1, 0, 2}, LineDrawing(0, 0, 100, 50), &StartPoint,
     L"error: 도면을 합성할수 없습니다.(error:277)",
     {L"box: 현재 선택한 배치 방식은 ULMORA가 활성화되어 있어야 정상 작동됩니다.\\n작업을 마칠때까지 다른 동작을 하지 마세요."},
     [](int, int placed) { return Landing{"", 1000, 1930.0 - 70.0 * placed}; }},
};

class UninsertableDrawing : public PlacementSession,
                            public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(UninsertableDrawing, IsReportedOnceAndTheFlowPlacesTheOthersAndEnds)
{
    const Flow& flow = kFlows[std::get<0>(GetParam())];
    const int bad = std::get<1>(GetParam());
    HostCase host;
    host.WriteJson("host.pls", HostDrawing());
    std::vector<std::string> batch;
    std::vector<Landing> expected;
    for (int i = 0; i < 5; ++i) {
        if (i == bad) {
            batch.push_back("bad.pls");
            continue;
        }
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".pls";
        host.WriteJson(name, flow.good);
        batch.push_back(name);
        Landing landing = flow.landing(i, static_cast<int>(expected.size()));
        landing.file = name;
        expected.push_back(landing);
    }
    host.WriteJson("bad.pls", DrawingBeyondTheDoubles());

    const SessionResult run = host.Run("open host.pls\ndump before.json\n" + BatchLines("host.pls", batch, flow.settings) +
                                       flow.points() + "dump placed.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    EXPECT_EQ(run.Starting(L"error: "), std::vector<std::wstring>{flow.failure}) << run.Report();
    EXPECT_EQ(run.Starting(L"box: "), flow.boxes) << run.Report();
    // The command ended by itself, after the last drawing, and took every point given.
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();
    EXPECT_GT(run.Find(L"done"), run.Find(flow.failure)) << run.Report();
    EXPECT_TRUE(run.Starting(L"ignored: ").empty()) << run.Report();

    const nlohmann::json placed = host.ReadJson("placed.json");
    ExpectLandings(placed, expected);
    EXPECT_EQ(InsertedSegmentCount(placed), 4) << "nothing of the drawing that failed";
    EXPECT_EQ(placed.value("currentFrame", 0), host.ReadJson("before.json").value("currentFrame", -1))
        << "the user's frame is current again";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    const char* at[] = {"First", "", "Middle", "", "Last"};
    return std::string(kFlows[std::get<0>(info.param)].name) + at[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryFlowFirstMiddleLast, UninsertableDrawing,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Values(0, 2, 4)), CaseName);

} // namespace
