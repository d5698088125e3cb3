// Holds simulated keys back on their way, as a busy system's input stream does: a low-level
// keyboard hook of its own process takes every injected key out of the stream and sends it
// again, in the same order, a while later.
//
//   key_holder.exe LOG MILLISECONDS
//
// "ready" is written to LOG once the hook is in place, and "sent N" each time N held keys are
// sent on. It ends on WM_QUIT to its thread.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// Marks the keys sent on, so that the hook lets them pass.
constexpr ULONG_PTR kSentOn = 0x484F4C44;

FILE* g_log = nullptr;
UINT g_delay = 0;
UINT_PTR g_timer = 0;
std::vector<INPUT> g_held;

void SendHeldKeys(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, g_timer);
    g_timer = 0;
    std::vector<INPUT> keys;
    keys.swap(g_held);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    fprintf(g_log, "sent %u\n", static_cast<unsigned>(keys.size()));
    fflush(g_log);
}

LRESULT CALLBACK HoldKeys(int code, WPARAM message, LPARAM data)
{
    const KBDLLHOOKSTRUCT* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    if (code != HC_ACTION || !(key->flags & LLKHF_INJECTED) || key->dwExtraInfo == kSentOn)
        return CallNextHookEx(nullptr, code, message, data);
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = static_cast<WORD>(key->scanCode);
    input.ki.dwFlags = (key->flags & LLKHF_UP) ? KEYEVENTF_KEYUP : 0;
    // A character typed as itself carries it in the scan code.
    if (key->vkCode == VK_PACKET) input.ki.dwFlags |= KEYEVENTF_UNICODE;
    else input.ki.wVk = static_cast<WORD>(key->vkCode);
    input.ki.dwExtraInfo = kSentOn;
    g_held.push_back(input);
    if (!g_timer) g_timer = SetTimer(nullptr, 0, g_delay, &SendHeldKeys);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    g_log = _wfopen(argv[1], L"w");
    g_delay = static_cast<UINT>(_wtoi(argv[2]));
    if (!g_log || !g_delay) return 2;
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &HoldKeys, GetModuleHandleW(nullptr), 0);
    if (!hook) return 3;
    fputs("ready\n", g_log);
    fflush(g_log);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    UnhookWindowsHookEx(hook);
    fclose(g_log);
    return 0;
}
