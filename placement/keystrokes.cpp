#include <windows.h>

#include "placement/continuous_place.h"

namespace {

constexpr BYTE kClearKey = 0x0C;
constexpr BYTE kClearScan = 0x0C;
constexpr BYTE kEnterKey = 0x0D;
constexpr BYTE kEnterScan = 0xB9;
constexpr ULONG_PTR kCharacterExtraInfo = 0x33;

// Simulated keys go to whatever window has the focus. They are meant for the host alone, so
// they are sent only while the foreground window is one of this process's.
bool HostWindowIsForeground()
{
    const HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    return process == GetCurrentProcessId();
}

void PressKey(BYTE key, BYTE scan, ULONG_PTR extraInfo)
{
    keybd_event(key, scan, 0, extraInfo);
    keybd_event(key, scan, KEYEVENTF_KEYUP, extraInfo);
}

} // namespace

void SendKeystrokes(CString text)
{
    if (!HostWindowIsForeground()) return;
    PressKey(kClearKey, kClearScan, 0);
    for (int i = 0; i < text.GetLength(); ++i) {
        // Only the key code is used, not the shift state: letters arrive unshifted.
        keybd_event(LOBYTE(VkKeyScanW(text[i])), 0, 0, kCharacterExtraInfo);
        keybd_event(LOBYTE(VkKeyScanW(text[i])), 0, KEYEVENTF_KEYUP, kCharacterExtraInfo);
    }
    PressKey(kEnterKey, kEnterScan, 0);
}
