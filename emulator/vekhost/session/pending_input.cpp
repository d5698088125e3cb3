/*
 * Replaces four user32 entries in the plug-in's import table with wrappers that call the real
 * function and keep count. Keys are added to g_keysSent as they are sent, and a message hook on
 * the user-interface thread adds to g_keysTaken as they leave its queue; the difference is what is
 * still on its way. Timers are kept as a set, since the same one can be armed again or end with
 * its window. WatchPluginInput has to run before the counts mean anything for the plug-in's own
 * calls.
 */
#include "pending_input.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <set>
#include <utility>

namespace {

std::atomic<long> g_keysSent{0};
// Raised only when a message is removed from the queue: a peek that leaves it there would show the
// same key again later.
std::atomic<long> g_keysTaken{0};
std::mutex g_timersMutex;
std::set<std::pair<HWND, UINT_PTR>> g_timers;
HHOOK g_takenHook = nullptr;

bool IsKeyMessage(UINT message)
{
    // A press and its release are separate messages, just as they are separate inputs on the
    // sending side.
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// Sees every message the thread takes from its queue, in the host's loop and in the plug-in's.
LRESULT CALLBACK CountTakenKeys(int code, WPARAM removal, LPARAM message)
{
    // A key of someone else's (there are none in a session) is not let hide the keys still to come.
    if (code == HC_ACTION && removal == PM_REMOVE && IsKeyMessage(reinterpret_cast<MSG*>(message)->message) &&
        g_keysTaken < g_keysSent)
        ++g_keysTaken;
    return CallNextHookEx(g_takenHook, code, removal, message);
}

VOID WINAPI CountedKeybdEvent(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extraInfo)
{
    // Counted before sending: the hook ignores a key taken while the counts are equal, so a late
    // count would leave that key in flight.
    ++g_keysSent;
    keybd_event(key, scan, flags, extraInfo);
}

UINT WINAPI CountedSendInput(UINT count, LPINPUT inputs, int size)
{
    unsigned keys = 0;
    for (UINT i = 0; size == sizeof(INPUT) && i < count; ++i)
        if (inputs[i].type == INPUT_KEYBOARD) ++keys;
    // Added in advance for the same reason, then corrected: of 4 key inputs with 3 accepted, 4 are
    // added and the one at index 3 is subtracted again.
    NoteKeysSent(keys);
    UINT sent = SendInput(count, inputs, size);
    // Keys the system did not take will never arrive.
    for (UINT i = sent; size == sizeof(INPUT) && i < count; ++i)
        if (inputs[i].type == INPUT_KEYBOARD) --g_keysSent;
    return sent;
}

UINT_PTR WINAPI CountedSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    UINT_PTR timer = SetTimer(window, id, elapse, procedure);
    if (timer) {
        std::lock_guard<std::mutex> lock(g_timersMutex);
        // Without a window the system ignores id and picks its own, which KillTimer is later
        // given. Arming an existing pair again replaces that timer, and the set keeps one entry.
        g_timers.insert({window, window ? id : timer});
    }
    return timer;
}

BOOL WINAPI CountedKillTimer(HWND window, UINT_PTR id)
{
    BOOL killed = KillTimer(window, id);
    std::lock_guard<std::mutex> lock(g_timersMutex);
    g_timers.erase({window, id});
    return killed;
}

// Points every entry of the module's import table that holds `original` at `replacement`.
void Redirect(HMODULE module, FARPROC original, FARPROC replacement)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!original || !imports.VirtualAddress) return;
    for (auto library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        for (auto entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); entry->u1.Function;
             ++entry) {
            if (entry->u1.Function != reinterpret_cast<ULONG_PTR>(original)) continue;
            DWORD protection;
            // The page of the import table may be read-only, so it is made writable for the one
            // store and then given back its former protection.
            VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &protection);
            entry->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, protection, &protection);
        }
    }
}

template <typename Function>
FARPROC Address(Function function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

} // namespace

void WatchPluginInput(HMODULE plugin)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    Redirect(plugin, GetProcAddress(user32, "keybd_event"), Address(&CountedKeybdEvent));
    Redirect(plugin, GetProcAddress(user32, "SendInput"), Address(&CountedSendInput));
    Redirect(plugin, GetProcAddress(user32, "SetTimer"), Address(&CountedSetTimer));
    Redirect(plugin, GetProcAddress(user32, "KillTimer"), Address(&CountedKillTimer));
    g_takenHook = SetWindowsHookExW(WH_GETMESSAGE, &CountTakenKeys, nullptr, GetCurrentThreadId());
}

void NoteKeysSent(unsigned count)
{
    g_keysSent += count;
}

long KeysInFlight()
{
    long inFlight = g_keysSent - g_keysTaken;
    return inFlight > 0 ? inFlight : 0;
}

long TimersArmed()
{
    std::lock_guard<std::mutex> lock(g_timersMutex);
    // A window's timers end with it.
    for (auto timer = g_timers.begin(); timer != g_timers.end();)
        timer = timer->first && !IsWindow(timer->first) ? g_timers.erase(timer) : std::next(timer);
    return static_cast<long>(g_timers.size());
}
