// Host functions not built yet: each fails until its real version replaces it here.
#include "host/VekLib.h"

extern "C" {

// Neither pointer is kept, so nothing is called back later through a registration made here.
VEKAPI int VekCtlRegisterVekLib2(VekStartFunc start, VekEndFunc end)
{
    (void)start; (void)end; return -1;
}

VEKAPI int VekCtlSetExecuteFunc(VekExecuteFunc func, const wchar_t* format, ...)
{
    (void)func; (void)format; return -1;
}

VEKAPI int VekCtlSetReadyFunc(VekReadyFunc func, const wchar_t* text)
{
    (void)func; (void)text; return -1;
}

VEKAPI int VekEvtSetEventMask(unsigned int mask)
{
    (void)mask; return -1;
}

VEKAPI int VekEvtGetPoint(VekPoint* point)
{
    (void)point; return -1;
}

VEKAPI const wchar_t* VekEvtGetKeyinString(void)
{
    // An empty string instead of null lets a caller read the result as text at once; unlike the
    // int functions, this one has no failure code.
    return L"";
}

VEKAPI int VekEvtIsMouseMotion(void)
{
    return -1;
}

VEKAPI int VekEvtSetEcho(const VekEchoRecord* echo)
{
    (void)echo; return -1;
}

}
