// Continuous placement through the host: the plug-in types the command word for itself, each
// drawing goes after the one before, however late its keys arrive, the end button stops the
// batch, and the command word is neither typed into another program nor taken from an earlier
// batch.
#include <string>
#include <vector>

#include "flow_session.h"
#include "key_witness_process.h"

namespace {

const std::wstring kPrompt = L"prompt: 배치 시작점 지시, 사이간격입력 :";

void WriteThreeDrawings(const HostCase& host)
{
    host.WriteJson("host.pls", HostDrawing());
    host.WriteJson("a.pls", LineDrawing(0, 0, 100, 50));
    host.WriteJson("b.pls", LineDrawing(10, 10, 70, 40));
    host.WriteJson("c.pls", LineDrawing(-20, 0, 20, 80));
}

// The typed-text lines of the transcript from line `from` up to the next "done".
std::vector<std::wstring> TypedUntilDone(const SessionResult& run, int from)
{
    std::vector<std::wstring> typed;
    for (int i = from; i < static_cast<int>(run.transcript.size()) && run.transcript[i] != L"done"; ++i)
        if (run.transcript[i].rfind(L"typed: ", 0) == 0) typed.push_back(run.transcript[i]);
    return typed;
}

class ContinuousPlacement : public PlacementSession {};

TEST_F(ContinuousPlacement, ThreeDrawingsInALineFromOnePointInBothOrientations)
{
    HostCase host;
    WriteThreeDrawings(host);
    const SessionResult run = host.Run(
        BatchLines("host.pls", {"a.pls", "b.pls", "c.pls"}, {1, 0, 2}) + "point 1000 2000\ndump vertical.json\n" +
        BatchLines("host.pls", {"a.pls", "b.pls", "c.pls"}, {1, 1, 2}) + "point 1000 2000\ndump horizontal.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.Count(L"done"), 2) << run.Report();
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();

    // Before the second and the third drawing the plug-in typed Clear, C, O, N, Enter: the host
    // got the unshifted letters as typed text, twice per batch.
    const std::vector<std::wstring> twice = {L"typed: con", L"typed: con"};
    EXPECT_EQ(TypedUntilDone(run, 0), twice) << run.Report();
    EXPECT_EQ(TypedUntilDone(run, run.Find(L"done") + 1), twice) << run.Report();

    // Vertical: one below the other, 20 apart, left edges on the point's x.
    ExpectLandings(host.ReadJson("vertical.json"),
                   {{"a.pls", 1000, 1930}, {"b.pls", 1000, 1880}, {"c.pls", 1000, 1780}});
    // Horizontal: one after the other, 20 apart, bottom edges on the point's y.
    ExpectLandings(host.ReadJson("horizontal.json"),
                   {{"a.pls", 1020, 2000}, {"b.pls", 1140, 2000}, {"c.pls", 1220, 2000}});
}

TEST_F(ContinuousPlacement, KeysHeldBackOnTheirWayAreStillTheBatchsWork)
{
    // On a busy system the plug-in's keys reach the host a while after they were sent: the host
    // is then waiting for them, not for the user, and the batch runs to its end under the point.
    HostCase host;
    WriteThreeDrawings(host);
    host.WriteJson("d.pls", LineDrawing(0, 0, 30, 30));
    KeyHolder holder(300);
    ASSERT_TRUE(holder.Ready());
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls", "c.pls", "d.pls"}, {1, 1, 2}) +
                                       "point 1000 2000\ndump placed.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();
    EXPECT_EQ(TypedUntilDone(run, 0), std::vector<std::wstring>(3, L"typed: con")) << run.Report();
    EXPECT_GE(holder.Rounds(), 3);
    ExpectLandings(host.ReadJson("placed.json"),
                   {{"a.pls", 1020, 2000}, {"b.pls", 1140, 2000}, {"c.pls", 1220, 2000}, {"d.pls", 1280, 2000}});
}

TEST_F(ContinuousPlacement, WhileAnotherProgramHasTheForegroundNothingIsTypedAndTheEndButtonStops)
{
    HostCase host;
    WriteThreeDrawings(host);
    KeyWitness witness(true);
    ASSERT_TRUE(witness.Ready());
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls", "c.pls"}, {1, 0, 2}) + R"(
        point 1000 2000
        dump waiting.json
        end
        dump ended.json
    )");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    // The first drawing is placed; the flow then waits instead of typing into the other window.
    ExpectLandings(host.ReadJson("waiting.json"), {{"a.pls", 1000, 1930}});
    EXPECT_TRUE(run.Starting(L"typed: ").empty()) << run.Report();
    EXPECT_EQ(witness.Keys(), std::vector<std::string>{});
    // The end button ends the command at once, with the other drawings not placed.
    ExpectLandings(host.ReadJson("ended.json"), {{"a.pls", 1000, 1930}});
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();
    EXPECT_EQ(run.Find(L"done"), static_cast<int>(run.transcript.size()) - 1) << run.Report();
}

TEST_F(ContinuousPlacement, WhileAnotherProgramHasTheForegroundTheCommandWordTypedByHandGoesOn)
{
    HostCase host;
    WriteThreeDrawings(host);
    // The witness gives the foreground up once the first dump exists.
    KeyWitness witness(true, host.Path("waiting.json"));
    ASSERT_TRUE(witness.Ready());
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls", "c.pls"}, {1, 1, 2}) + R"(
        point 1000 2000
        dump waiting.json
        type 채ㅜ
        dump placed.json
    )");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    ExpectLandings(host.ReadJson("waiting.json"), {{"a.pls", 1020, 2000}});
    // Typed by hand in the Korean input mode, the keys of CON place the second drawing; with the
    // host in the foreground again, the plug-in types the word for the third.
    EXPECT_EQ(run.Starting(L"typed: "), (std::vector<std::wstring>{L"typed: 채ㅜ", L"typed: con"}))
        << run.Report();
    ExpectLandings(host.ReadJson("placed.json"),
                   {{"a.pls", 1020, 2000}, {"b.pls", 1140, 2000}, {"c.pls", 1220, 2000}});
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();
    EXPECT_EQ(witness.Keys(), std::vector<std::string>{});
}

TEST_F(ContinuousPlacement, CommandWordBeforeTheStartPointPlacesNothingFromAnEarlierBatch)
{
    HostCase host;
    host.WriteJson("host.pls", HostDrawing());
    host.WriteJson("x.pls", LineDrawing(0, 0, 100, 50));
    host.WriteJson("y.pls", LineDrawing(0, 0, 40, 30));
    host.WriteJson("z.pls", LineDrawing(0, 0, 40, 30));
    const SessionResult run = host.Run(
        BatchLines("host.pls", {"x.pls"}, {1, 1, 2}) + "point 0 0\n" +
        BatchLines("host.pls", {"y.pls", "z.pls"}, {1, 1, 2}) +
        "type CON\n"
        "type 채ㅜ\n"
        "dump typed.json\n"
        "point 500 500\n"
        "dump placed.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();

    // The command word before this batch's start point is ignored: nothing is inserted, nothing
    // is shown, the batch goes on waiting for its start point.
    const int secondBatch = run.Find(L"done") + 1;
    ASSERT_GT(secondBatch, 0) << run.Report();
    EXPECT_EQ(InsertedSegmentCount(host.ReadJson("typed.json")), 0);
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();
    EXPECT_EQ(run.Starting(L"box: 적합한").size(), 0u) << run.Report();
    ExpectLandings(host.ReadJson("placed.json"), {{"y.pls", 520, 500}, {"z.pls", 580, 500}});
    EXPECT_EQ(run.Count(L"done"), 2) << run.Report();
    EXPECT_EQ(TypedUntilDone(run, secondBatch),
              (std::vector<std::wstring>{L"typed: CON", L"typed: 채ㅜ", L"typed: con"}))
        << run.Report();
}

TEST_F(ContinuousPlacement, EveryStartPointGoesOnFromThereAndKeepsWhatWasPlaced)
{
    // With another program in the foreground nothing is typed: each drawing waits for a point.
    HostCase host;
    WriteThreeDrawings(host);
    const std::string user = host.ReadText("host.pls");
    const std::string sources[] = {host.ReadText("a.pls"), host.ReadText("b.pls"), host.ReadText("c.pls")};
    KeyWitness witness(true);
    ASSERT_TRUE(witness.Ready());
    const SessionResult run = host.Run(BatchLines("host.pls", {"a.pls", "b.pls", "c.pls"}, {1, 0, 2}) + R"(
        point 1000 2000
        point 0 0
        dump second.json
        point 500 500
        dump placed.json
    )");
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.Count(L"done"), 1) << run.Report();
    EXPECT_EQ(run.Starting(L"error: ").size(), 0u) << run.Report();

    // Each point places the next drawing from there, below the running offset (70, then 120);
    // the drawings placed before stay where they are.
    ExpectLandings(host.ReadJson("second.json"), {{"a.pls", 1000, 1930}, {"b.pls", 0, -120}});
    ExpectLandings(host.ReadJson("placed.json"), {{"a.pls", 1000, 1930}, {"b.pls", 0, -120}, {"c.pls", 500, 280}});
    EXPECT_EQ(InsertedSegmentCount(host.ReadJson("placed.json")), 3);
    EXPECT_EQ(host.ReadText("host.pls"), user);
    const char* names[] = {"a.pls", "b.pls", "c.pls"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.ReadText(names[i]), sources[i]) << names[i];
    EXPECT_EQ(witness.Keys(), std::vector<std::string>{});
}

} // namespace
