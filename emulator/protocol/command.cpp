// Ctl: registration, the start of the command and the delivery of events to its execute and
// ready functions.
#include "protocol_state.h"
#include "transcript.h"
#include "work_count.h"

#include "model/host_drawing_api.h"
#include "protocol/host_protocol_api.h"
#include "protocol/number_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

// Holds its own copy of the text, because a queued event outlives the call that gave it.
struct QueuedEvent {
    int type;
    VekPoint point;
    std::wstring text;
};

// Events given while one is being handled wait here.
std::deque<QueuedEvent> g_queue;
// True while VekHostDeliverEvent works through an event and those queued behind it.
bool g_delivering = false;
// Callbacks of the plug-in under way (one inside another when the plug-in runs a message loop).
int g_callbacks = 0;

// Marks a callback of the plug-in as under way while it runs.
struct InCallback {
    // A count rather than a flag, so that the end of an inner callback doesn't hide the outer one.
    InCallback() { ++g_callbacks; }
    ~InCallback() { --g_callbacks; }
};

// The event in the words of a session script.
std::wstring Describe(const QueuedEvent& event)
{
    std::wstring point = FormatNumber(event.point.x) + L" " + FormatNumber(event.point.y);
    switch (event.type) {
    case VEK_EVENT_POINT: return L"point " + point;
    case VEK_EVENT_MOTION: return L"move " + point;
    case VEK_EVENT_KEYIN: return event.text.empty() ? L"type" : L"type " + event.text;
    case VEK_EVENT_END: return L"end";
    default: return L"event " + std::to_wstring(event.type);
    }
}

// Without an execute function nothing passes. Motion needs both the point bit and an echo, so a
// command that accepts points gets no moves until it sets an echo.
bool Allowed(int type)
{
    const ProtocolState& state = Protocol();
    if (!state.execute) return false;
    switch (type) {
    case VEK_EVENT_POINT: return (state.mask & VEK_MASK_POINT) != 0;
    case VEK_EVENT_MOTION: return (state.mask & VEK_MASK_POINT) != 0 && state.echoSet;
    case VEK_EVENT_KEYIN: return (state.mask & VEK_MASK_KEYIN) != 0;
    case VEK_EVENT_END: return (state.mask & VEK_MASK_END_BUTTON) != 0;
    default: return false;
    }
}

// Ends the running command: its end function is called and its preview geometry is dropped.
void Finish(const wchar_t* entry)
{
    ProtocolState& state = Protocol();
    VekHostDropTransientSegments();
    // The state is reset before the end function runs, so that function already sees the command
    // as stopped. The registered start and end functions stay, which lets the command be started
    // again.
    state.running = false;
    state.ready = state.nextReady = nullptr;
    state.execute = nullptr;
    state.mask = 0;
    state.echoSet = false;
    // Events still waiting were meant for this command and are dropped without a log entry.
    g_queue.clear();
    if (state.end) {
        InCallback callback;
        state.end();
        NoteHostWork();
    }
    if (entry) LogLine(entry);
}

// The caller must make sure that state.ready is set. The default point is passed as x and y in an
// array that lives only for the call.
void CallReady()
{
    ProtocolState& state = Protocol();
    const double argv[2] = {state.defaultPoint.x, state.defaultPoint.y};
    {
        InCallback callback;
        state.ready(2, argv);
    }
    NoteHostWork();
}

int DeliverOne(const QueuedEvent& event)
{
    ProtocolState& state = Protocol();
    if (!state.running) {
        LogEntry(L"ignored", Describe(event).c_str());
        return -1;
    }
    if (!Allowed(event.type)) {
        LogEntry(L"ignored", Describe(event).c_str());
        return 0;
    }
    // Reached only by events that pass the mask, so an ignored move leaves the preview standing.
    VekHostDropTransientSegments();
    // Stored before the call because the VekEvt functions read the event from here while the
    // execute function runs.
    state.event.type = event.type;
    state.event.point = event.point;
    state.event.text = event.text;
    // A point, unlike a move, becomes the default for the next ready function. The execute
    // function can still replace it through VekCtlSetExecuteFunc.
    if (event.type == VEK_EVENT_POINT) state.defaultPoint = event.point;
    if (event.type == VEK_EVENT_KEYIN) LogEntry(L"typed", event.text.c_str());

    int result;
    {
        InCallback callback;
        result = state.execute(event.type, &state.event);
    }
    NoteHostWork();
    switch (result) {
    case VEK_EXEC_END:
        Finish(L"done");
        break;
    case VEK_EXEC_NEXT_READY:
        if (!state.nextReady) {
            LogEntry(L"fault", L"result 2 without a ready function named by VekCtlSetReadyFunc");
            Finish(nullptr);
            break;
        }
        // nextReady is kept, so the same function is called again if the plug-in names no other.
        // One named inside the ready function takes effect only at the next such result.
        state.ready = state.nextReady;
        CallReady();
        break;
    case VEK_EXEC_KEEP:
        // Before the first ready function has been entered there is nothing to repeat, and the
        // command just waits.
        if (state.ready) CallReady();
        break;
    // Any other result ends the command, logged as a fault instead of "done".
    default:
        LogEntry(L"fault", (L"execute function returned " + std::to_wstring(result)).c_str());
        Finish(nullptr);
        break;
    }
    return 1;
}

} // namespace

ProtocolState& Protocol()
{
    static ProtocolState state;
    return state;
}

extern "C" {

VEKAPI int VekCtlRegisterVekLib2(VekStartFunc start, VekEndFunc end)
{
    ProtocolState& state = Protocol();
    // A refused call leaves an earlier registration in place.
    if (!state.registrationAccepted || !start) return 0;
    state.start = start;
    state.end = end;
    return 1;
}

VEKAPI int VekCtlSetExecuteFunc(VekExecuteFunc func, const wchar_t* format, ...)
{
    ProtocolState& state = Protocol();
    state.execute = func;
    // Each %f (or %lf) of the format takes a double default; the first two are the point.
    double defaults[2] = {0, 0};
    int count = 0;
    va_list args;
    va_start(args, format);
    for (const wchar_t* c = format ? format : L""; *c; ++c) {
        // Only f conversions take an argument; others are skipped without consuming one, so the
        // arguments must all be doubles. L"%lf,%f" with 3.0 and 4.5 gives the default point (3,
        // 4.5).
        if (*c != L'%') continue;
        if (c[1] == L'%') { ++c; continue; }
        const wchar_t* conversion = c + 1;
        if (*conversion == L'l') ++conversion;
        if (*conversion != L'f') continue;
        double value = va_arg(args, double);
        if (count < 2) defaults[count] = value;
        ++count;
        c = conversion;
    }
    va_end(args);
    // With fewer than two values the previous default point stays.
    if (count >= 2) state.defaultPoint = VekPoint{defaults[0], defaults[1]};
    return 0;
}

VEKAPI int VekCtlSetReadyFunc(VekReadyFunc func, const wchar_t* text)
{
    (void)text;
    // Only noted here; it becomes the active ready function when execute returns
    // VEK_EXEC_NEXT_READY.
    Protocol().nextReady = func;
    return 0;
}

VEKAPI void VekHostSetRegistrationAccepted(int accepted)
{
    Protocol().registrationAccepted = accepted != 0;
}

VEKAPI int VekHostIsCommandRegistered(void)
{
    return Protocol().start ? 1 : 0;
}

VEKAPI int VekHostStartCommand(void)
{
    ProtocolState& state = Protocol();
    if (!state.start) return -1;
    // Must come before running is set, since Finish clears it and the state that the start
    // function is about to fill. The default point is not reset and carries over from the last
    // run.
    if (state.running) Finish(L"cancelled");
    state.running = true;
    state.ready = state.nextReady = nullptr;
    state.execute = nullptr;
    state.mask = 0;
    state.echoSet = false;
    state.event = CurrentEvent();
    {
        InCallback callback;
        state.start();
    }
    NoteHostWork();
    return 0;
}

VEKAPI int VekHostIsCommandRunning(void)
{
    return Protocol().running ? 1 : 0;
}

VEKAPI int VekHostDeliverEvent(int type, double x, double y, const wchar_t* text)
{
    QueuedEvent event{type, VekPoint{x, y}, text ? text : L""};
    // Returns 1 before the mask is checked, so a queued event can still be ignored when its turn
    // comes.
    if (g_delivering) {
        g_queue.push_back(event);
        return 1;
    }
    g_delivering = true;
    int result = DeliverOne(event);
    while (!g_queue.empty()) {
        // Copied and removed first, because handling it may add to the queue or clear it.
        QueuedEvent next = g_queue.front();
        g_queue.pop_front();
        DeliverOne(next);
    }
    g_delivering = false;
    // The result of the caller's own event; those of queued events are not reported.
    return result;
}

VEKAPI int VekHostInCallback(void)
{
    return g_callbacks > 0 ? 1 : 0;
}

VEKAPI unsigned int VekHostEventMask(void)
{
    return Protocol().mask;
}

VEKAPI int VekHostEcho(VekEchoRecord* echo)
{
    if (!Protocol().echoSet || !echo) return -1;
    *echo = Protocol().echo;
    return 0;
}

VEKAPI VekPoint VekHostDefaultPoint(void)
{
    return Protocol().defaultPoint;
}

}
