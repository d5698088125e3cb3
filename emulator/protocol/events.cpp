// Evt: the event mask, the echo and the event being handled.
#include "protocol_state.h"

extern "C" {

VEKAPI int VekEvtSetEventMask(unsigned int mask)
{
    Protocol().mask = mask;
    // A new mask removes the echo, so a command that wants moves must set its echo after the mask.
    Protocol().echoSet = false;
    return 0;
}

VEKAPI int VekEvtSetEcho(const VekEchoRecord* echo)
{
    if (!echo) return -1;
    // Copied, so the caller's record need not outlive the call.
    Protocol().echo = *echo;
    Protocol().echoSet = true;
    return 0;
}

VEKAPI int VekEvtGetPoint(VekPoint* point)
{
    const CurrentEvent& event = Protocol().event;
    if (!point || (event.type != VEK_EVENT_POINT && event.type != VEK_EVENT_MOTION)) return -1;
    *point = event.point;
    return 0;
}

VEKAPI int VekEvtIsMouseMotion(void)
{
    return Protocol().event.type == VEK_EVENT_MOTION ? 1 : 0;
}

VEKAPI const wchar_t* VekEvtGetKeyinString(void)
{
    const CurrentEvent& event = Protocol().event;
    // The pointer leads into the current event, and its text is replaced by the next delivered
    // one.
    return event.type == VEK_EVENT_KEYIN ? event.text.c_str() : L"";
}

}
