// TestPlugin.dll: a small command for the host program's own tests. It reports every event it
// gets as a prompt, and on typed words changes what its ready function does:
//   "echo"  the ready function sets an echo, so mouse motions arrive;
//   "keys"  the next two calls of the ready function queue keystrokes with keybd_event: Z, Z,
//           Clear, C, O, N, Enter (the Clear key must empty the key-in line again);
//   "timed N"  the next N calls of the ready function arm a timer of 150 ms that types C, O, N,
//           Enter and is killed; the N-th typed word ends the command (a flow that pauses
//           between its steps with a timer);
//   "dialog" runs a modal dialog with the composition dialog's title and OK and Cancel buttons,
//           as the real command does on the end button;
//   "work MS"  stays in the execute function for MS milliseconds, putting a prompt every 100 ms
//           (a host at work all along);
//   "sleep MS" sleeps in the execute function for MS milliseconds (a host stuck in a wait);
//   "spin"  never returns from the execute function, and uses the processor (a host stuck in a
//           loop).
// The end button ends the command.
#include "host/VekLib.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

bool g_echo = false;
int g_keysLeft = 0;
int g_timedLeft = 0;
UINT_PTR g_timer = 0;

void Say(const std::wstring& text)
{
    VekMsgPutMessage(text.c_str());
}

std::wstring Number(double value)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%g", value);
    return buffer;
}

void Key(BYTE key, BYTE scan, DWORD extra)
{
    keybd_event(key, scan, 0, extra);
    keybd_event(key, scan, KEYEVENTF_KEYUP, extra);
}

void QueueKeys()
{
    Key(LOBYTE(VkKeyScanW(L'Z')), 0, 0x33);
    Key(LOBYTE(VkKeyScanW(L'Z')), 0, 0x33);
    Key(VK_CLEAR, 0x0C, 0);
    for (wchar_t c : std::wstring(L"CON")) Key(LOBYTE(VkKeyScanW(c)), 0, 0x33);
    Key(VK_RETURN, 0xB9, 0);
}

void CALLBACK TypeCommandWord(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, g_timer);
    for (wchar_t c : std::wstring(L"CON")) Key(LOBYTE(VkKeyScanW(c)), 0, 0x33);
    Key(VK_RETURN, 0xB9, 0);
}

// An in-memory dialog template: a caption and two buttons.
class DialogTemplate {
public:
    DialogTemplate(const wchar_t* caption)
    {
        DLGTEMPLATE dialog = {};
        dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        dialog.cdit = 2;
        dialog.cx = 160;
        dialog.cy = 60;
        Add(&dialog, sizeof dialog);
        Word(0); // no menu
        Word(0); // the default class
        Text(caption);
        Word(9);
        Text(L"MS Shell Dlg");
        Button(IDOK, L"OK", 20);
        Button(IDCANCEL, L"Cancel", 90);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void Add(const void* data, size_t size)
    {
        const BYTE* begin = static_cast<const BYTE*>(data);
        bytes_.insert(bytes_.end(), begin, begin + size);
    }
    void Word(WORD value) { Add(&value, sizeof value); }
    void Text(const wchar_t* text) { Add(text, (wcslen(text) + 1) * sizeof(wchar_t)); }
    void Button(WORD id, const wchar_t* text, short x)
    {
        while (bytes_.size() % 4) bytes_.push_back(0);
        DLGITEMTEMPLATE item = {};
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        item.x = x;
        item.y = 30;
        item.cx = 50;
        item.cy = 14;
        item.id = id;
        Add(&item, sizeof item);
        Word(0xFFFF);
        Word(0x0080); // button class
        Text(text);
        Word(0); // no creation data
    }
    std::vector<BYTE> bytes_;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void RunDialog()
{
    DialogTemplate dialog(L"도면일괄합성");
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(L"TestPlugin.dll"), dialog.Get(),
                                             GetActiveWindow(), &DialogProc, 0);
    Say(L"dialog closed " + std::to_wstring(result));
}

void Work(int milliseconds)
{
    DWORD start = GetTickCount();
    int prompts = 0;
    while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
        Sleep(100);
        ++prompts;
        Say(L"working");
    }
    Say(L"worked " + std::to_wstring(prompts) + L" steps");
}

void Spin()
{
    for (volatile unsigned long i = 0;; i = i + 1) {
    }
}

int Execute(int type, void*);

int Ready(int, const double* argv)
{
    VekEvtSetEventMask(VEK_MASK_END_POINT_KEYIN);
    if (g_echo) {
        VekEchoRecord echo = {VEK_ECHO_RUBBER_BAND, 0, argv[0], argv[1]};
        VekEvtSetEcho(&echo);
    }
    Say(L"ready " + Number(argv[0]) + L" " + Number(argv[1]));
    if (g_keysLeft > 0) {
        --g_keysLeft;
        QueueKeys();
    }
    if (g_timedLeft > 0) g_timer = SetTimer(nullptr, 0, 150, &TypeCommandWord);
    VekCtlSetExecuteFunc(&Execute, L"%f %f", argv[0], argv[1]);
    return 0;
}

int Execute(int type, void*)
{
    VekPoint point;
    if (VekEvtGetPoint(&point) == 0) {
        Say(L"point " + Number(point.x) + L" " + Number(point.y) +
            (VekEvtIsMouseMotion() ? L" motion" : L""));
    } else if (type == VEK_EVENT_KEYIN) {
        std::wstring text = VekEvtGetKeyinString();
        Say(L"text [" + text + L"]");
        if (text == L"echo") g_echo = true;
        if (text == L"keys") g_keysLeft = 2;
        if (text.rfind(L"timed ", 0) == 0) g_timedLeft = std::stoi(text.substr(6));
        if (text == L"con" && g_timedLeft > 0 && --g_timedLeft == 0) return VEK_EXEC_END;
        if (text == L"dialog") RunDialog();
        if (text.rfind(L"work ", 0) == 0) Work(std::stoi(text.substr(5)));
        if (text.rfind(L"sleep ", 0) == 0) Sleep(static_cast<DWORD>(std::stoi(text.substr(6))));
        if (text == L"spin") Spin();
    } else if (type == VEK_EVENT_END) {
        Say(L"end");
        return VEK_EXEC_END;
    }
    VekCtlSetReadyFunc(&Ready, L"");
    return VEK_EXEC_NEXT_READY;
}

int Start()
{
    g_echo = false;
    g_keysLeft = 0;
    g_timedLeft = 0;
    VekEvtSetEventMask(VEK_MASK_END_POINT_KEYIN);
    Say(L"test start");
    VekCtlSetExecuteFunc(&Execute, L"%f %f", 0.0, 0.0);
    return 0;
}

void End() {}

} // namespace

extern "C" __declspec(dllexport) int Startup()
{
    return VekCtlRegisterVekLib2(&Start, &End) < 1 ? -1 : 0;
}
