// The host side of the command protocol and of the transcript: what the host program (vekhost.exe)
// and in-process tests do as the user would, and what they read back. Exported from VekLib.dll
// beside the plug-in's interface.
//
// Everything that the plug-in shows (prompts, cursor, error and box messages) and what the host
// does with events is written to the transcript, one line per entry:
//   prompt: TEXT      VekMsgPutMessage
//   cursor: TEXT      VekMsgPutCursorMessage
//   error: TEXT       VekMsgPutErrorMessage
//   box: TEXT         VekDlgMessageBox
//   typed: TEXT       typed text delivered to the command (event type 5)
//   ignored: WHAT     an event the mask does not let through: "end", "point X Y", "move X Y",
//                     "type TEXT"
//   done              the execute function returned 0; the end function has been called
//   cancelled         the command was started again while running; its end function was called
//   fault: TEXT       the plug-in broke the protocol (e.g. result 2 without a ready function)
// A line break in a text is written as the two characters \n (a carriage return as \r), so
// every entry stays one line.
#pragma once

#include "host/VekLib.h"

#ifdef __cplusplus
#include <string>
#include <vector>
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------
// Transcript
// ---------------------------------------------------------------------------------------------

// Called with every line as it is added, on the thread that adds it.
typedef void (*VekTranscriptSink)(const wchar_t* line);

// Number of lines logged since the start or the last clear.
VEKAPI int VekHostTranscriptCount(void);
// Line `index` (0 = the first), or nullptr. Valid until the transcript is cleared.
VEKAPI const wchar_t* VekHostTranscriptLine(int index);
VEKAPI void VekHostClearTranscript(void);
// Adds a line of the host's own (e.g. "startup: 0").
VEKAPI void VekHostLog(const wchar_t* line);
// Sets the function that gets every new line; nullptr for none.
VEKAPI void VekHostSetTranscriptSink(VekTranscriptSink sink);

// Nonzero: VekDlgMessageBox shows a real message box and waits for it to be closed. Zero (the
// default): it only logs the text.
VEKAPI void VekHostSetInteractive(int interactive);

// ---------------------------------------------------------------------------------------------
// Command protocol
// ---------------------------------------------------------------------------------------------

// Whether VekCtlRegisterVekLib2 accepts a registration (default nonzero). Refused, it returns 0
// and registers nothing.
VEKAPI void VekHostSetRegistrationAccepted(int accepted);
// Nonzero when a start function has been registered.
VEKAPI int VekHostIsCommandRegistered(void);
// Starts the registered command: calls its start function. A command that is still running is
// ended first (its end function is called). 0, or -1 when no command is registered.
VEKAPI int VekHostStartCommand(void);
// Nonzero while a started command has not ended.
VEKAPI int VekHostIsCommandRunning(void);
// Delivers one event as the user gives it: VEK_EVENT_POINT or VEK_EVENT_MOTION with (x, y),
// VEK_EVENT_KEYIN with text, VEK_EVENT_END. The transient segments are dropped first, then the
// execute function runs and its result is followed (see VekLib.h). An event given while another
// is being handled (from a message loop inside the plug-in) is handled after it.
// 1 when delivered (or queued), 0 when the mask dropped it, -1 when no command is running; a
// dropped event is logged as "ignored: ...".
VEKAPI int VekHostDeliverEvent(int type, double x, double y, const wchar_t* text);
// Nonzero while a callback of the plug-in (start, execute, ready or end function) runs: work of
// the host's message loop found so is running inside the plug-in's own message loop.
VEKAPI int VekHostInCallback(void);

// Goes up each time the host finishes a piece of work: a callback of the plug-in returns, a part
// of a drawing file is read, parsed or written, a line goes into the transcript. Read from any
// thread: a count that stands still while the host is busy means that the host is stuck.
VEKAPI long VekHostWorkCount(void);
// Counts one piece of work done by the host program itself (a key it handled).
VEKAPI void VekHostNoteWork(void);

// What the command has set, for tests.
VEKAPI unsigned int VekHostEventMask(void);
// 0 with the echo record when an echo is set, -1 otherwise.
VEKAPI int VekHostEcho(VekEchoRecord* echo);
// The point that the next ready function gets.
VEKAPI VekPoint VekHostDefaultPoint(void);

#ifdef __cplusplus
}

// The transcript as strings.
inline std::vector<std::wstring> VekHostTranscript()
{
    std::vector<std::wstring> lines;
    for (int i = 0, n = VekHostTranscriptCount(); i < n; ++i) {
        const wchar_t* line = VekHostTranscriptLine(i);
        lines.push_back(line ? line : L"");
    }
    return lines;
}
#endif
