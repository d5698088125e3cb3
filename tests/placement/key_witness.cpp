// A window of its own process that takes the foreground and writes down every key that reaches
// it, one line per key message: "down|up VK SCAN EXTRA" (hexadecimal). It shows whether a
// program other than the host received simulated keys.
//
//   key_witness.exe LOG [hold [RELEASE]]
//
// "ready" is written once the window is in the foreground. With hold, the window takes the
// foreground back whenever it loses it, until the file RELEASE exists. It ends on WM_CLOSE.
#include <windows.h>

#include <cstdio>

namespace {

FILE* g_log = nullptr;
bool g_hold = false;
const wchar_t* g_release = nullptr;
constexpr UINT_PTR kHoldTimer = 1;

void WriteLine(const char* line)
{
    fputs(line, g_log);
    fputc('\n', g_log);
    fflush(g_log);
}

void WriteKey(const char* what, WPARAM key, LPARAM lParam)
{
    char line[96];
    snprintf(line, sizeof line, "%s %02X %02X %llX", what, static_cast<unsigned>(key),
             static_cast<unsigned>((lParam >> 16) & 0xFF),
             static_cast<unsigned long long>(GetMessageExtraInfo()));
    WriteLine(line);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        WriteKey("down", wParam, lParam);
        return 0;
    case WM_KEYUP:
        WriteKey("up", wParam, lParam);
        return 0;
    case WM_TIMER:
        if (g_hold && g_release && GetFileAttributesW(g_release) != INVALID_FILE_ATTRIBUTES) {
            g_hold = false;
            WriteLine("released");
        }
        if (g_hold && GetForegroundWindow() != window) {
            SetForegroundWindow(window);
            SetFocus(window);
        }
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 2;
    g_log = _wfopen(argv[1], L"w");
    if (!g_log) return 2;
    g_hold = argc > 2 && wcscmp(argv[2], L"hold") == 0;
    if (g_hold && argc > 3) g_release = argv[3];

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TilomerKeyWitness";
    if (!RegisterClassW(&windowClass)) return 3;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"key witness", WS_OVERLAPPEDWINDOW,
                                  100, 300, 300, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 3;
    ShowWindow(window, SW_SHOW);
    for (int attempt = 0; attempt < 200 && GetForegroundWindow() != window; ++attempt) {
        SetForegroundWindow(window);
        SetFocus(window);
        Sleep(10);
    }
    if (GetForegroundWindow() != window) return 4;
    SetTimer(window, kHoldTimer, 10, nullptr);
    WriteLine("ready");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    fclose(g_log);
    return 0;
}
