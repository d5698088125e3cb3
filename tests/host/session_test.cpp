// Whole sessions through vekhost.exe: start-up, the script language, events and keystrokes.
#include "support/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using Lines = std::vector<std::wstring>;

const wchar_t kStartPrompt[] = L"prompt: 계속 진행하시려면 종료버튼을 누르세요.(종료버튼:설정창OPEN)";

// Runs a script against the test plug-in.
SessionResult RunTestPlugin(HostCase& host, const std::string& script)
{
    host.CopyBinary("TestPlugin.dll");
    return host.Run(script, {L"--plugin", host.BinDir() + L"\\TestPlugin.dll"});
}

TEST(Session, StartupRegistersTheCommandAndStartShowsItsPrompt)
{
    HostCase host;
    SessionResult run = host.Run("start\n# the end button would open the dialog\n");
    // The command is still waiting for the end button when the script ends.
    EXPECT_EQ(run.exitCode, 1) << run.Report();
    ASSERT_GE(run.transcript.size(), 2u) << run.Report();
    EXPECT_EQ(run.transcript[0], L"startup: 0");
    EXPECT_EQ(run.transcript[1], kStartPrompt);
    EXPECT_NE(run.output.find(L"line 1 (start)"), std::wstring::npos) << run.Report();
}

TEST(Session, RefusedRegistrationFailsStartupAndLeavesNoCommand)
{
    HostCase host;
    SessionResult run = host.Run("new\nstart\n", {L"--refuse-registration"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.transcript.empty()) << run.Report();
    EXPECT_EQ(run.transcript[0], L"startup: -1");
    EXPECT_FALSE(run.Has(kStartPrompt));
    EXPECT_NE(run.output.find(L"line 2 (start): no command is registered"), std::wstring::npos)
        << run.Report();
}

TEST(Session, EventsTheMaskDoesNotAllowAreIgnored)
{
    // The plug-in's start arms the end button only.
    HostCase host;
    SessionResult run = host.Run("start\npoint 10 -2.5\nmove 1 2\ntype 12\n");
    EXPECT_EQ(run.transcript, (Lines{L"startup: 0", kStartPrompt, L"ignored: point 10 -2.5",
                                      L"ignored: move 1 2", L"ignored: type 12",
                                      L"failed: line 1 (start): the command started here is "
                                      L"still waiting at the end of the script"}))
        << run.Report();
}

TEST(Session, ScriptErrorsNameTheLine)
{
    using namespace std::string_literals;
    struct Case {
        std::string script;
        std::wstring message;
    };
    const std::wstring longWord = std::wstring(80, L'x') + L"\u2026";
    const Case cases[] = {
        {"new\n\n  jump 1 2\n", L"line 3 (  jump 1 2): unknown command \"jump\""},
        {"point 1\n", L"line 1 (point 1): wrong number of words for \"point\""},
        {"move 1 x\n", L"line 1 (move 1 x): a coordinate is not a number"},
        {"point nan nan\n", L"line 1 (point nan nan): a coordinate is not a finite number"},
        {"new\nmove 1e999 0\n", L"line 2 (move 1e999 0): a coordinate is not a finite number"},
        {"open \"a b.pls\n", L"line 1 (open \"a b.pls): a double quote is not closed"},
        {"new\ndialog ok\n", L"line 2 (dialog ok): no dialog is open"},
        {"# nothing runs yet\npoint 1 2\n", L"line 2 (point 1 2): no command is running"},
        {"type CON\n", L"line 1 (type CON): no command is running"},
        {"open missing.pls\n", L"line 1 (open missing.pls): cannot open "},
        // A byte-order mark at the start and CR LF line ends are UTF-8 text as editors write it.
        {"\xEF\xBB\xBFnew\r\npoint 1 2\r\n", L"line 2 (point 1 2): no command is running"},
        {"new\rtouch\r", L"line 1: a line break of CR alone (lines end in LF or CR LF)"},
        {"new\n\xEF\xBB\xBFtouch\n",
         L"line 2: a byte-order mark at byte 1 (only the script's start may have one)"},
        {"\xFF\xFEn\0e\0w\0\n\0"s, L"line 1: the script is UTF-16 text (scripts are UTF-8)"},
        {"n\0e\0w\0\n\0"s, L"line 1: a NUL character at byte 2 (scripts are UTF-8 text)"},
        {"new\ndump \"out\0.json\"\n"s, L"line 2: a NUL character at byte 10 (scripts are UTF-8 text)"},
        {"new\nopen caf\xE9.pls\n", L"line 2: byte 9 is not UTF-8 text (scripts are UTF-8)"},
        {std::string(1000000, 'x') + "\n",
         L"line 1 (" + longWord + L"): unknown command \"" + longWord + L"\""},
    };
    HostCase host;
    for (const Case& c : cases) {
        SessionResult run = host.Run(c.script);
        std::string shown = c.script.substr(0, 100);
        EXPECT_EQ(run.exitCode, 1) << shown;
        EXPECT_NE(run.output.find(c.message), std::wstring::npos) << shown << run.Report();
        EXPECT_LT(run.output.size(), 400u) << shown;
    }
    // The whole script is read before anything runs: no line of a refused script wrote a file.
    EXPECT_FALSE(host.Exists("out"));
}

TEST(Session, FileLinesTakeRelativePathsFromTheScriptsFolder)
{
    HostCase host;
    host.WriteText("drawings/notes.txt", "the folder exists");
    SessionResult run = host.Run(R"(new   # a drawing without a path
touch
save drawings/first.pls
open "drawings\first.pls"
dump "out put.json"
svg drawings/first.svg
)");
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_TRUE(host.Exists("drawings/first.svg"));
    nlohmann::json dump = host.ReadJson("out put.json");
    ASSERT_TRUE(dump.is_object()) << host.ReadText("out put.json");
    EXPECT_EQ(WideFromUtf8(dump.value("path", "")), host.Path("drawings/first.pls"));
    EXPECT_EQ(dump.value("modified", true), false);
}

TEST(Session, PointsMotionsAndTypedTextReachTheExecuteFunction)
{
    HostCase host;
    SessionResult run = RunTestPlugin(host, R"(start
move 1 2
point 3 4.5
type echo
move 5 6
type 채ㅜ 12.5
type
end
)");
    EXPECT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.transcript,
              (Lines{L"startup: 0", L"prompt: test start",
                     L"ignored: move 1 2", // no echo yet
                     L"prompt: point 3 4.5", L"prompt: ready 3 4.5",
                     L"typed: echo", L"prompt: text [echo]", L"prompt: ready 3 4.5",
                     L"prompt: point 5 6 motion", L"prompt: ready 3 4.5", // a motion is no default
                     L"typed: 채ㅜ 12.5", L"prompt: text [채ㅜ 12.5]", L"prompt: ready 3 4.5",
                     L"typed: ", L"prompt: text []", L"prompt: ready 3 4.5",
                     L"prompt: end", L"done"}))
        << run.Report();
}

// An include line waits for its script, however long it takes to come (its folder too), then
// runs the script's lines and goes on with the lines after it.
TEST(Session, AnIncludedScriptRunsOnceItIsThere)
{
    HostCase host;
    std::atomic<bool> over{false};
    bool absentAtStart = false;
    // Put in place whole once the command has started, when the host is at the include line.
    std::thread writer([&] {
        while (!over && host.ReadText("transcript-1.txt").find("prompt: test start") == std::string::npos)
            Sleep(10);
        if (over) return;
        absentAtStart = !host.Exists("later");
        host.WriteText("later/rest.vks.part", "point 3 4.5\n");
        MoveFileExW(host.Path("later/rest.vks.part").c_str(), host.Path("later/rest.vks").c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    });
    SessionResult run = RunTestPlugin(host, "start\ninclude later/rest.vks\nend\n");
    over = true;
    writer.join();
    EXPECT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_TRUE(absentAtStart);
    EXPECT_EQ(run.transcript, (Lines{L"startup: 0", L"prompt: test start", L"prompt: point 3 4.5",
                                      L"prompt: ready 3 4.5", L"prompt: end", L"done"}))
        << run.Report();
}

TEST(Session, LinesOfAnIncludedScriptAreNamedInIt)
{
    struct Case {
        const char* included;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"new\npoint 1 2\n", L"rest.vks line 2 (point 1 2): no command is running"},
        {"new\n  jump\n", L"rest.vks line 2 (  jump): unknown command \"jump\""},
        {"include rest.vks\n", L"rest.vks line 1 (include rest.vks): the script includes itself"},
        {"start\n", L"rest.vks line 1 (start): the command started here is still waiting at the end of the script"},
    };
    HostCase host;
    for (const Case& c : cases) {
        host.WriteText("rest.vks", c.included);
        SessionResult run = host.Run("new\ninclude rest.vks\n");
        EXPECT_EQ(run.exitCode, 1) << c.included;
        EXPECT_NE(run.output.find(c.message), std::wstring::npos) << c.included << run.Report();
    }
}

TEST(Session, KeystrokesQueuedByTheReadyFunctionArriveAsTypedText)
{
    // The ready function queues Z Z Clear C O N Enter twice; each arrives before the next line.
    HostCase host;
    SessionResult run = RunTestPlugin(host, "start\ntype keys\nend\n");
    EXPECT_EQ(run.exitCode, 0) << run.Report();
    Lines typed = run.Starting(L"typed: ");
    ASSERT_EQ(typed.size(), 3u) << run.Report();
    EXPECT_EQ(typed[0], L"typed: keys");
    for (int i = 1; i < 3; ++i) EXPECT_TRUE(typed[i] == L"typed: con" || typed[i] == L"typed: CON") << run.Report();
    // Both arrived before the end button of the next line.
    EXPECT_EQ(run.transcript.end()[-2], L"prompt: end");
    EXPECT_EQ(run.transcript.back(), L"done");
}

TEST(Session, ATimerThePlugInArmedIsWorkStillToCome)
{
    // Between its steps the command waits for its own timer, then types the word for the next
    // one: the typed line holds all three steps, and the script ends with the command done.
    HostCase host;
    SessionResult run = RunTestPlugin(host, "start\ntype timed 3\n");
    EXPECT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_EQ(run.Starting(L"typed: "), (Lines{L"typed: timed 3", L"typed: con", L"typed: con", L"typed: con"}))
        << run.Report();
    EXPECT_EQ(run.transcript.back(), L"done") << run.Report();
}

TEST(Session, WhileTheDialogIsOpenOnlyDialogLinesRun)
{
    // The test plug-in opens a modal dialog with the composition dialog's title when "dialog"
    // is typed; the command goes on when it is closed.
    HostCase host;
    SessionResult run = RunTestPlugin(host, "start\ntype dialog\ndialog cancel\ntype after\nend\n");
    EXPECT_EQ(run.exitCode, 0) << run.Report();
    int closed = run.Find(L"prompt: dialog closed 2");
    EXPECT_GE(closed, 0) << run.Report();
    EXPECT_GT(run.Find(L"typed: after"), closed) << run.Report();

    struct Case {
        const char* script;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"start\ntype dialog\npoint 1 2\n",
         L"line 3 (point 1 2): the dialog is open; only dialog lines can run"},
        {"start\ntype dialog\n# no dialog line\n",
         L"line 2 (type dialog): the dialog opened here is still open at the end of the script"},
    };
    for (const Case& c : cases) {
        run = RunTestPlugin(host, c.script);
        EXPECT_EQ(run.exitCode, 1) << c.script;
        EXPECT_NE(run.output.find(c.message), std::wstring::npos) << c.script << run.Report();
    }
}

// A line may take as long as the host keeps working; it fails, naming the line, once the host has
// done nothing for the idle limit (stuck in a wait or a loop), or when it outlasts --line-timeout.
TEST(Session, ALineFailsOnlyWhenTheHostStopsWorking)
{
    struct Case {
        const char* typed;
        std::vector<std::wstring> limits;
        const wchar_t* message; // nullptr: the session runs to its end
    };
    const Case cases[] = {
        {"work 3000", {L"--idle-limit", L"1"}, nullptr},
        {"sleep 4000", {L"--idle-limit", L"1"}, L"line 2 (type sleep 4000): the host is stuck: it has done no work for 1 s"},
        {"spin", {L"--idle-limit", L"1"}, L"line 2 (type spin): the host is stuck: it has done no work for 1 s"},
        {"work 3000", {L"--idle-limit", L"1", L"--line-timeout", L"1.5"},
         L"line 2 (type work 3000): the host is still busy after 1.5 s (--line-timeout)"},
    };
    for (const Case& c : cases) {
        HostCase host;
        host.CopyBinary("TestPlugin.dll");
        std::vector<std::wstring> args = {L"--plugin", host.BinDir() + L"\\TestPlugin.dll"};
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        SessionResult run = host.Run(std::string("start\ntype ") + c.typed + "\nend\n", args, 60000);
        ASSERT_FALSE(run.timedOut) << c.typed << run.Report();
        if (!c.message) {
            EXPECT_EQ(run.exitCode, 0) << c.typed << run.Report();
            EXPECT_GE(run.Count(L"prompt: working"), 20) << run.Report();
            EXPECT_EQ(run.transcript.back(), L"done") << run.Report();
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.typed << run.Report();
        EXPECT_NE(run.output.find(c.message), std::wstring::npos) << c.typed << run.Report();
        EXPECT_EQ(run.transcript.back(), std::wstring(L"failed: ") + c.message) << run.Report();
    }
}

TEST(Session, LimitsTakeSecondsAboveZero)
{
    HostCase host;
    for (const wchar_t* bad : {L"0", L"-1", L"2x", L"nan", L"1e999"}) {
        for (const wchar_t* option : {L"--idle-limit", L"--line-timeout"}) {
            SessionResult run = host.Run("new\n", {option, bad});
            EXPECT_EQ(run.exitCode, 1) << Utf8FromWide(option) << " " << Utf8FromWide(bad);
            EXPECT_NE(run.output.find(L"usage: vekhost.exe"), std::wstring::npos) << run.Report();
        }
    }
}

// The continuous placement pauses after each drawing and types its command word for the next one,
// all under the one start point's line: a batch that works far longer than the idle limit ends
// with every drawing placed.
TEST(Session, AContinuousBatchOutlastsTheIdleLimitAndEnds)
{
    const char* source = std::getenv("TILOMER_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string examples = std::string(source) + "/examples/drawings/";
    const char* parts[] = {"bracket-a4.pls", "flange-a4.pls", "shaft-a4-lying.pls", "cover-a3.pls"};
    constexpr int kDrawings = 16;
    HostCase host;
    host.WriteText("drawings/sheet.pls", ReadBytes(WideFromUtf8(examples + "sheet-1to1.pls")));
    std::string add = "dialog add";
    for (int i = 0; i < kDrawings; ++i) {
        const std::string name = "drawings/d" + std::to_string(i) + ".pls";
        host.WriteText(name, ReadBytes(WideFromUtf8(examples + parts[i % 4])));
        add += " " + name;
    }
    const DWORD start = GetTickCount();
    SessionResult run = host.Run("open drawings/sheet.pls\nstart\nend\ndialog delete-all\n" + add +
                                     "\ndialog arrange 1\ndialog dir 0\ndialog policy 2\ndialog ok\n"
                                     "point 0 0\ndump out.json\n",
                                 {L"--idle-limit", L"2"});
    const DWORD took = GetTickCount() - start;
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_TRUE(run.Has(L"done")) << run.Report();
    // The point's line alone holds the pauses of 300 ms after each drawing.
    EXPECT_GT(took, kDrawings * 300u) << "the batch did not outlast the idle limit";
    std::set<std::string> placed;
    const nlohmann::json dump = host.ReadJson("out.json");
    ASSERT_TRUE(dump.is_object()) << run.Report();
    for (const nlohmann::json& frame : dump["frames"])
        for (const nlohmann::json& segment : frame["segments"])
            if (segment["source"].is_string()) placed.insert(segment["source"].get<std::string>());
    EXPECT_EQ(placed.size(), static_cast<size_t>(kDrawings)) << run.Report();
}

} // namespace
