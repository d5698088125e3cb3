/*
 * Runs the host's window on the thread that creates it and brings outside work to that thread as
 * messages. Typed characters collect in a key-in line; Enter empties it and passes the text to the
 * hooks or, without hooks, to the protocol as a key-in event. Functions queued by PostToHostThread
 * run inside WindowProc, so they wait until the thread dispatches messages. CreateHostWindow has
 * to come first, since it sets the window handle and thread id that the rest relies on.
 */
#include "host_window.h"

#include "protocol/host_protocol_api.h"

#include <atomic>
#include <mutex>

namespace {

const UINT WM_HOST_WORK = WM_APP + 1;
const wchar_t kClassName[] = L"VekHostWindow";

HWND g_window = nullptr;
DWORD g_thread = 0;
std::wstring g_keyin; // the key-in line
std::mutex g_statusMutex;
std::wstring g_status;
std::atomic<long> g_enters{0};
const HostWindowHooks* g_hooks = nullptr;

struct Work {
    std::function<void()> run;
    HANDLE done;
};

void DeliverKeyinLine()
{
    std::wstring text;
    // The line is emptied before delivery, so keys handled while the receiver is still running
    // start a new line.
    text.swap(g_keyin);
    InvalidateRect(g_window, nullptr, TRUE);
    ++g_enters;
    if (g_hooks) g_hooks->typed(text);
    else VekHostDeliverEvent(VEK_EVENT_KEYIN, 0, 0, text.c_str());
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    std::wstring status;
    {
        // Copied under the lock so that another thread setting the status does not wait for the
        // drawing.
        std::lock_guard<std::mutex> lock(g_statusMutex);
        status = g_status;
    }
    std::wstring keyin = L"> " + g_keyin;
    TextOutW(dc, 8, 8, status.c_str(), static_cast<int>(status.size()));
    TextOutW(dc, 8, 32, keyin.c_str(), static_cast<int>(keyin.size()));
    EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counted ahead of the hooks, so keys that a hook consumes still show as work.
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) VekHostNoteWork();
    LRESULT result = 0;
    // Queued work bypasses the hooks: one that claimed the message would leave done unsignalled
    // and the Work object undeleted.
    if (g_hooks && message != WM_HOST_WORK && g_hooks->message(window, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_HOST_WORK: {
        Work* work = reinterpret_cast<Work*>(lParam);
        work->run();
        SetEvent(work->done);
        delete work;
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_CLEAR) {
            g_keyin.clear();
            InvalidateRect(window, nullptr, TRUE);
        } else if (wParam == VK_RETURN) {
            DeliverKeyinLine();
        }
        return 0;
    case WM_CHAR:
        if (wParam == L'\b') {
            if (!g_keyin.empty()) g_keyin.pop_back();
        } else if (wParam >= L' ') {
            // Control characters are dropped: Enter arrives here too, as 13, which is below the
            // space character's 32.
            g_keyin += static_cast<wchar_t>(wParam);
        }
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_CLOSE:
        QuitHostWindow();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

bool CreateHostWindow(const HostWindowHooks* hooks)
{
    g_hooks = hooks;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass)) return false;
    g_thread = GetCurrentThreadId();
    int width = hooks ? 1024 : 800;
    int height = hooks ? 768 : 200;
    g_window = CreateWindowExW(0, kClassName, L"VEK", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
    if (!g_window) return false;
    ShowWindow(g_window, SW_SHOW);
    UpdateWindow(g_window);
    ActivateHostWindow();
    return true;
}

HWND HostWindow()
{
    return g_window;
}

const std::wstring& HostKeyinLine()
{
    return g_keyin;
}

void RunHostMessageLoop()
{
    MSG message;
    // Stops on 0, which is WM_QUIT, and also on -1, which GetMessageW returns for an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void QuitHostWindow()
{
    // Posted to the stored thread id because PostQuitMessage would end only the calling thread's
    // loop.
    PostThreadMessageW(g_thread, WM_QUIT, 0, 0);
}

void PostToHostThread(std::function<void()> work, HANDLE done)
{
    // WindowProc deletes the Work after running it; the done handle is only signalled there, so
    // closing it stays with the caller.
    PostMessageW(g_window, WM_HOST_WORK, 0, reinterpret_cast<LPARAM>(new Work{std::move(work), done}));
}

void ActivateHostWindow()
{
    SetForegroundWindow(g_window);
    SetActiveWindow(g_window);
    SetFocus(g_window);
}

void ShowHostStatus(const std::wstring& line)
{
    if (g_hooks) {
        g_hooks->status(line);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_statusMutex);
        g_status = line;
    }
    InvalidateRect(g_window, nullptr, TRUE);
}

long HostEnterCount()
{
    return g_enters;
}
