// Prompts and messages: logged to the transcript; a message box also shows a real one when the
// host runs interactively.
#include "transcript.h"

#include "protocol/host_protocol_api.h"

#include <windows.h>

namespace {

bool g_interactive = false;

} // namespace

extern "C" {

VEKAPI void VekHostSetInteractive(int interactive)
{
    g_interactive = interactive != 0;
}

VEKAPI int VekMsgPutMessage(const wchar_t* text)
{
    LogEntry(L"prompt", text ? text : L"");
    return 0;
}

VEKAPI int VekMsgPutErrorMessage(const wchar_t* text)
{
    LogEntry(L"error", text ? text : L"");
    return 0;
}

VEKAPI int VekMsgPutCursorMessage(const wchar_t* text)
{
    LogEntry(L"cursor", text ? text : L"");
    return 0;
}

VEKAPI int VekDlgMessageBox(const wchar_t* text)
{
    LogEntry(L"box", text ? text : L"");
    if (g_interactive) MessageBoxW(GetActiveWindow(), text ? text : L"", L"VEK", MB_OK);
    return 0;
}

}
