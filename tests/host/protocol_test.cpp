// The command protocol in process: a small command of the test's own drives VekLib's host side.
#include "model/host_drawing_api.h"
#include "protocol/host_protocol_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// What the command saw and what it does next; each test sets the behaviour it needs.
struct Command {
    // The order of entries matters: the tests compare the whole list, so an extra call fails just
    // like a missing one.
    std::vector<std::wstring> calls;
    // The behaviours sit in a global because the host is given plain functions, which cannot carry
    // a test's captures.
    std::function<void()> onStart;
    std::function<void(const double*)> onReady;
    // When this is left unset, Execute answers VEK_EXEC_KEEP, so the command stays alive.
    std::function<int(int)> onExecute;
} g_command;

void Note(const std::wstring& call) { g_command.calls.push_back(call); }

// The %g format drops trailing zeros, so a default of 5.0 is noted as "5" and the expected lists
// stay short.
std::wstring Number(double v)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%g", v);
    return buffer;
}

// The call is noted before the behaviour runs, so whatever the behaviour notes itself comes after
// its "execute" line.
int Execute(int type, void*)
{
    Note(L"execute " + std::to_wstring(type));
    return g_command.onExecute ? g_command.onExecute(type) : VEK_EXEC_KEEP;
}

// Reads two values without looking at argc, so it relies on the execute function having been set
// with a "%f %f" point.
int Ready(int argc, const double* argv)
{
    Note(L"ready " + std::to_wstring(argc) + L" " + Number(argv[0]) + L" " + Number(argv[1]));
    if (g_command.onReady) g_command.onReady(argv);
    return 0;
}

int Start()
{
    Note(L"start");
    if (g_command.onStart) g_command.onStart();
    return 0;
}

void End() { Note(L"end"); }

class Protocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before registering, so that no behaviour or noted call of the previous test
        // remains.
        g_command = Command();
        // Acceptance is a setting of the host that lasts beyond one test; without this, a test
        // that broke off while refusing would fail the next ones.
        VekHostSetRegistrationAccepted(1);
        ASSERT_EQ(VekCtlRegisterVekLib2(&Start, &End), 1);
        VekHostClearTranscript();
    }
    // Ends a command that the test left running, since the host's state outlives the fixture. The
    // end button is let through by the mask first, because an event outside the mask would be
    // ignored and the command would run on.
    void TearDown() override
    {
        if (VekHostIsCommandRunning()) {
            // Replaces the test's own behaviour, which may answer with something other than the
            // end.
            g_command.onExecute = [](int) { return VEK_EXEC_END; };
            VekEvtSetEventMask(VEK_MASK_END_BUTTON);
            VekCtlSetExecuteFunc(&Execute, L"");
            VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);
        }
    }
    // A start function that arms `mask` and names the execute function with a default point.
    void StartWith(unsigned int mask)
    {
        // The mask is captured by value, since the lambda is kept in g_command and may run after
        // this function has returned.
        g_command.onStart = [mask] {
            VekEvtSetEventMask(mask);
            VekCtlSetExecuteFunc(&Execute, L"%f %f", 5.0, 6.0);
        };
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(VekHostStartCommand(), 0);
    }
};

TEST_F(Protocol, RefusedRegistrationRegistersNothing)
{
    VekHostSetRegistrationAccepted(0);
    // Notes nothing, so if it had been registered after all the list of calls would be empty
    // instead of holding "start".
    int (*otherStart)() = [] { return 0; };
    EXPECT_EQ(VekCtlRegisterVekLib2(otherStart, nullptr), 0);
    VekHostSetRegistrationAccepted(1);
    ASSERT_EQ(VekHostStartCommand(), 0);
    EXPECT_EQ(g_command.calls, Lines{L"start"}); // still the command registered before
}

TEST_F(Protocol, EndButtonResultZeroEndsTheCommand)
{
    g_command.onStart = [] {
        VekEvtSetEventMask(VEK_MASK_END_BUTTON);
        VekMsgPutMessage(L"계속 진행하시려면 종료버튼을 누르세요.");
        VekCtlSetExecuteFunc(&Execute, L"");
    };
    g_command.onExecute = [](int) { return VEK_EXEC_END; };
    ASSERT_EQ(VekHostStartCommand(), 0);
    EXPECT_TRUE(VekHostIsCommandRunning());

    // The results tell three outcomes apart: 0 for an event the mask keeps out, 1 for one that was
    // delivered, and -1 when no command is running. The first and the last both leave an "ignored"
    // line.
    EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_POINT, 1, 2.5, nullptr), 0);
    EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_KEYIN, 0, 0, L"12"), 0);
    EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr), 1);
    EXPECT_FALSE(VekHostIsCommandRunning());
    EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr), -1);

    // The two ignored events left no "execute" entry; the end button arrived as type 7 and its
    // result 0 led to End.
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"execute 7", L"end"}));
    EXPECT_EQ(VekHostTranscript(),
              (Lines{L"prompt: 계속 진행하시려면 종료버튼을 누르세요.", L"ignored: point 1 2.5",
                     L"ignored: type 12", L"done", L"ignored: end"}));
}

TEST_F(Protocol, ResultTwoCallsTheNamedReadyFunctionWithTheDefaultPoint)
{
    // The start names a ready function; every execute goes on with it (2).
    StartWith(VEK_MASK_END_AND_POINT);
    // Named while the command already waits, which is enough: the name is looked up when an
    // execute function answers 2.
    VekCtlSetReadyFunc(&Ready, L"");
    g_command.onExecute = [](int) { return VEK_EXEC_NEXT_READY; };
    // Gives its own point back as the new default, so the next end button goes on from the last
    // point and not from (5, 6).
    g_command.onReady = [](const double* p) {
        VekEvtSetEventMask(VEK_MASK_END_AND_POINT);
        VekCtlSetExecuteFunc(&Execute, L"%f %f", p[0], p[1]);
    };

    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);    // defaults of the start: (5, 6)
    VekHostDeliverEvent(VEK_EVENT_POINT, -3, 7.25, nullptr); // the point given
    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);    // still the last point
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"execute 7", L"ready 2 5 6", L"execute 1",
                                       L"ready 2 -3 7.25", L"execute 7", L"ready 2 -3 7.25"}));
    EXPECT_EQ(VekHostDefaultPoint().x, -3);
}

TEST_F(Protocol, ResultThreeCallsTheCurrentReadyFunctionAgainRightAway)
{
    StartWith(VEK_MASK_END_AND_POINT);
    g_command.onExecute = [](int) { return VEK_EXEC_KEEP; };
    // Although nothing is called, the click is remembered: (1, 1) is what Ready receives on the
    // end button further down.
    VekHostDeliverEvent(VEK_EVENT_POINT, 1, 1, nullptr); // no ready function yet: none is called

    VekCtlSetReadyFunc(&Ready, L"");
    // The end button makes the named function the current one by answering 2. Only then does the
    // point's answer of 3 have a function to call again, and it gets the new point (8, 9).
    g_command.onExecute = [](int type) {
        return type == VEK_EVENT_END ? VEK_EXEC_NEXT_READY : VEK_EXEC_KEEP;
    };
    g_command.onReady = [](const double* p) {
        VekEvtSetEventMask(VEK_MASK_END_AND_POINT);
        VekCtlSetExecuteFunc(&Execute, L"%f %f", p[0], p[1]);
    };
    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);
    VekHostDeliverEvent(VEK_EVENT_POINT, 8, 9, nullptr);
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"execute 1", L"execute 7", L"ready 2 1 1",
                                       L"execute 1", L"ready 2 8 9"}));
}

TEST_F(Protocol, MasksDecideWhichEventsArrive)
{
    // Motion needs both an echo and a mask with points: it is kept out without the echo, and also
    // with an echo when the mask allows typing alone.
    struct Case {
        unsigned int mask;
        bool echo;
        int type;
        int delivered;
    };
    const Case cases[] = {
        {VEK_MASK_END_BUTTON, false, VEK_EVENT_END, 1},
        {VEK_MASK_END_BUTTON, false, VEK_EVENT_POINT, 0},
        {VEK_MASK_POINT, false, VEK_EVENT_END, 0},
        {VEK_MASK_END_AND_POINT, false, VEK_EVENT_POINT, 1},
        {VEK_MASK_END_AND_POINT, false, VEK_EVENT_MOTION, 0},
        {VEK_MASK_END_AND_POINT, true, VEK_EVENT_MOTION, 1},
        {VEK_MASK_END_AND_POINT, true, VEK_EVENT_KEYIN, 0},
        {VEK_MASK_END_POINT_KEYIN, false, VEK_EVENT_KEYIN, 1},
        {VEK_MASK_KEYIN, true, VEK_EVENT_MOTION, 0},
    };
    // One command serves for all the cases; onExecute is unset, so each delivered event is
    // answered with VEK_EXEC_KEEP.
    StartWith(0);
    for (const Case& c : cases) {
        // The mask has to come before the echo, because setting a mask clears the echo. This also
        // removes the echo of the previous case.
        VekEvtSetEventMask(c.mask);
        VekEchoRecord echo = {VEK_ECHO_RUBBER_BAND, 0, 1, 2};
        if (c.echo) VekEvtSetEcho(&echo);
        EXPECT_EQ(VekHostDeliverEvent(c.type, 3, 4, L"x"), c.delivered)
            << "mask " << std::hex << c.mask << " echo " << c.echo << " type " << c.type;
    }
}

TEST_F(Protocol, SettingTheMaskClearsTheEcho)
{
    StartWith(VEK_MASK_END_AND_POINT);
    VekEchoRecord echo = {VEK_ECHO_RUBBER_BAND, 0, 10, 20};
    VekEvtSetEcho(&echo);
    VekEchoRecord seen = {};
    ASSERT_EQ(VekHostEcho(&seen), 0);
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_MOTION, 1, 2, nullptr), 1);

    // The same mask as before, which shows that the clearing does not depend on a change of value.
    // A command that wants its rubber band to go on must set the echo again after each mask.
    VekEvtSetEventMask(VEK_MASK_END_AND_POINT);
    EXPECT_EQ(VekHostEcho(&seen), -1);
    EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_MOTION, 1, 2, nullptr), 0);
    EXPECT_EQ(VekHostTranscript().back(), L"ignored: move 1 2");
}

TEST_F(Protocol, TheExecuteFunctionReadsItsEvent)
{
    struct Seen {
        int point;
        VekPoint p;
        int motion;
        std::wstring text;
    };
    // Static, so that the behaviour stored in g_command does not refer to a local that is gone
    // once the test returns.
    static std::vector<Seen> seen;
    seen.clear();
    StartWith(VEK_MASK_END_POINT_KEYIN);
    // Without an echo the motion below would be ignored and seen would hold three entries.
    VekEchoRecord echo = {VEK_ECHO_RUBBER_BAND, 0, 0, 0};
    VekEvtSetEcho(&echo);
    g_command.onExecute = [](int) {
        // Zeroed, so that p has a defined value for the events where VekEvtGetPoint returns -1.
        Seen s{};
        s.point = VekEvtGetPoint(&s.p);
        s.motion = VekEvtIsMouseMotion();
        s.text = VekEvtGetKeyinString();
        seen.push_back(s);
        return VEK_EXEC_KEEP;
    };
    VekHostDeliverEvent(VEK_EVENT_POINT, 1.5, -2, L"ignored text");
    VekHostDeliverEvent(VEK_EVENT_MOTION, 3, 4, nullptr);
    VekHostDeliverEvent(VEK_EVENT_KEYIN, 0, 0, L"채ㅜ");
    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);

    ASSERT_EQ(seen.size(), 4u);
    // Clicks and motions both carry a point, and VekEvtIsMouseMotion tells them apart. Typing and
    // the end button give -1.
    EXPECT_EQ(seen[0].point, 0);
    EXPECT_EQ(seen[0].p.x, 1.5);
    EXPECT_EQ(seen[0].p.y, -2);
    EXPECT_EQ(seen[0].motion, 0);
    // The text passed along with a click does not reach the command.
    EXPECT_EQ(seen[0].text, L"");
    EXPECT_EQ(seen[1].point, 0);
    EXPECT_EQ(seen[1].p.y, 4);
    EXPECT_NE(seen[1].motion, 0);
    EXPECT_EQ(seen[2].point, -1);
    EXPECT_EQ(seen[2].text, L"채ㅜ");
    EXPECT_EQ(seen[3].point, -1);
    EXPECT_EQ(seen[3].motion, 0);
    // Typed text is logged, while the click, the motion and the end button leave no line when they
    // are delivered.
    EXPECT_EQ(VekHostTranscript(), Lines{L"typed: 채ㅜ"});
    // A motion does not become the default point; a click does.
    EXPECT_EQ(VekHostDefaultPoint().x, 1.5);
}

TEST_F(Protocol, PreviewSegmentsAreDroppedBeforeEachDeliveredEvent)
{
    VekHostNewDrawing();
    StartWith(VEK_MASK_END_BUTTON);
    // Static for the lambda below, which captures nothing.
    static int preview, kept;
    preview = VekSgmCreateSegment(VEK_SEGMENT_FIGURE, VEK_SEGMENT_TRANSIENT);
    kept = VekSgmCreateSegment(VEK_SEGMENT_FIGURE, VEK_SEGMENT_PERMANENT);
    ASSERT_GE(preview, 0);

    VekHostDeliverEvent(VEK_EVENT_POINT, 1, 1, nullptr); // not allowed: nothing is dropped
    EXPECT_EQ(VekSgmGetType(preview), VEK_SEGMENT_FIGURE);

    // The checks run inside the execute function because the order is the point: the transient
    // segment must be gone by the time the command is called, while the permanent one is still
    // there.
    g_command.onExecute = [](int) {
        EXPECT_EQ(VekSgmGetType(preview), -1);
        EXPECT_EQ(VekSgmGetType(kept), VEK_SEGMENT_FIGURE);
        return VEK_EXEC_KEEP;
    };
    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);
    // Proves that the execute function ran, without which the two checks inside it would have been
    // skipped unnoticed.
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"execute 7"}));
}

TEST_F(Protocol, AnEventGivenDuringAnotherIsHandledAfterIt)
{
    StartWith(VEK_MASK_END_POINT_KEYIN);
    g_command.onExecute = [](int type) {
        if (type == VEK_EVENT_POINT) {
            // The result is 1 at once, though the typed text has not been handled yet: it waits
            // until the running execute function has returned. Hence "execute 5" comes after
            // "point handled".
            EXPECT_EQ(VekHostDeliverEvent(VEK_EVENT_KEYIN, 0, 0, L"CON"), 1);
            Note(L"point handled");
        }
        return VEK_EXEC_KEEP;
    };
    VekHostDeliverEvent(VEK_EVENT_POINT, 0, 0, nullptr);
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"execute 1", L"point handled", L"execute 5"}));
}

TEST_F(Protocol, BrokenResultsEndTheCommandWithAFault)
{
    StartWith(VEK_MASK_END_BUTTON);
    g_command.onExecute = [](int) { return VEK_EXEC_NEXT_READY; };
    // Leaves no function to go on with, so the answer 2 cannot be carried out.
    VekCtlSetReadyFunc(nullptr, L"");
    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);
    EXPECT_FALSE(VekHostIsCommandRunning());

    StartWith(VEK_MASK_END_BUTTON);
    // A number that is none of the known results.
    g_command.onExecute = [](int) { return 7; };
    VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);
    EXPECT_FALSE(VekHostIsCommandRunning());
    EXPECT_EQ(VekHostTranscript(),
              (Lines{L"fault: result 2 without a ready function named by VekCtlSetReadyFunc",
                     L"fault: execute function returned 7"}));
    // End is called after a fault too, and the command can be started again afterwards.
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"execute 7", L"end", L"start", L"execute 7",
                                       L"end"}));
}

TEST_F(Protocol, StartingAgainEndsTheRunningCommandFirst)
{
    StartWith(VEK_MASK_END_BUTTON);
    StartWith(VEK_MASK_END_BUTTON);
    EXPECT_TRUE(VekHostIsCommandRunning());
    // End comes between the two starts, so the first run can clean up before the second begins.
    // The first is logged as "cancelled" and not as "done".
    EXPECT_EQ(g_command.calls, (Lines{L"start", L"end", L"start"}));
    EXPECT_EQ(VekHostTranscript(), Lines{L"cancelled"});
}

} // namespace
