// Drives the composition dialog from the session's thread. The dialog's thread is inside the
// dialog's modal loop, so every action is a window message to the real controls: sent when its
// handler returns quickly, posted when the handler opens a modal file dialog of its own, and
// followed by a wait until the dialog's thread is back in its loop. Waits end on the dialog's
// state (a window shown or closed, the thread taking messages again), never after a fixed time:
// they give up only when the dialog's thread stops making progress, or when it crashes.
#include "dialog_driver.h"

#include <commctrl.h>
#include <psapi.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const wchar_t kDialogTitle[] = L"도면일괄합성";
const int kFileAdd = 5002;
const int kDeleteAll = 5003;
const int kDeleteSelected = 5004;
const int kFileList = 5001;
const int kArrangeManual = 12004;
const int kDirVertical = 12006;
const int kScalePolicy = 12010;

// A wait gives up when the dialog's thread has made no progress for this long: it was idle in
// its message loop (it answered at once), or it stopped (it neither answered nor used processor
// time), and the list did not change.
const DWORD kStallMs = 20000;
const DWORD kPollMs = 20;

// How a wait for the dialog's state ended.
enum class Wait { Reached, Crashed, Stalled };

// The crash of a thread of this process while an action is under way: the unhandled-exception
// filter records it and holds the crashed thread, so that the action can report it (the session
// then ends the process). The filter calls nothing that takes a lock: the crashed thread may hold
// one.
struct Crash {
    HANDLE happened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    void* address = nullptr;
};
Crash g_crash;

LONG WINAPI NoteCrash(EXCEPTION_POINTERS* exception)
{
    g_crash.code = exception->ExceptionRecord->ExceptionCode;
    g_crash.address = exception->ExceptionRecord->ExceptionAddress;
    SetEvent(g_crash.happened);
    for (;;) Sleep(INFINITE);
}

bool Crashed() { return WaitForSingleObject(g_crash.happened, 0) == WAIT_OBJECT_0; }

// The file name of the module at the crash address, found without the loader's lock.
std::wstring CrashModule()
{
    MEMORY_BASIC_INFORMATION region = {};
    wchar_t name[MAX_PATH] = {};
    if (!VirtualQuery(g_crash.address, &region, sizeof region) ||
        !K32GetMappedFileNameW(GetCurrentProcess(), region.AllocationBase, name, MAX_PATH)) {
        return L"";
    }
    std::wstring path = name;
    return path.substr(path.rfind(L'\\') + 1);
}

std::wstring CrashText(const std::wstring& what)
{
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lx", static_cast<unsigned long>(g_crash.code));
    std::wstring module = CrashModule();
    return what + L" crashed (exception " + code + (module.empty() ? L"" : L" in " + module) + L")";
}

// While it lives, a crash of any thread of the process is recorded instead of ending it.
class CrashWatch {
public:
    CrashWatch() : previous_(SetUnhandledExceptionFilter(&NoteCrash)) {}
    ~CrashWatch() { SetUnhandledExceptionFilter(previous_); }
    CrashWatch(const CrashWatch&) = delete;
    CrashWatch& operator=(const CrashWatch&) = delete;

private:
    LPTOP_LEVEL_EXCEPTION_FILTER previous_;
};

// Whether the dialog's thread (which also runs the file dialog) is at work: busy in a handler
// (it does not answer) and using processor time, or adding rows to the list.
class Progress {
public:
    explicit Progress(HWND dialog) : dialog_(dialog), list_(GetDlgItem(dialog, kFileList))
    {
        DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
        thread_ = thread ? OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread) : nullptr;
        cpu_ = Cpu();
        rows_ = Rows();
    }
    ~Progress()
    {
        if (thread_) CloseHandle(thread_);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // True when it was not at work for kStallMs.
    bool Stalled()
    {
        if (Moved()) since_ = GetTickCount();
        return GetTickCount() - since_ > kStallMs;
    }

private:
    bool Moved()
    {
        DWORD_PTR ignored = 0;
        bool answers = IsWindow(dialog_) && SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, kPollMs, &ignored);
        ULONGLONG cpu = Cpu();
        LRESULT rows = Rows();
        bool moved = (!answers && cpu != cpu_) || rows != rows_;
        cpu_ = cpu;
        rows_ = rows;
        return moved;
    }
    ULONGLONG Cpu() const
    {
        FILETIME created, exited, kernel, user;
        if (!thread_ || !GetThreadTimes(thread_, &created, &exited, &kernel, &user)) return 0;
        return (ULONGLONG(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
               (ULONGLONG(user.dwHighDateTime) << 32 | user.dwLowDateTime);
    }
    // The row count, without waiting for a busy thread.
    LRESULT Rows() const
    {
        DWORD_PTR rows = 0;
        if (!list_ || !SendMessageTimeoutW(list_, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, kPollMs, &rows)) return rows_;
        return static_cast<LRESULT>(rows);
    }

    HWND dialog_;
    HWND list_;
    HANDLE thread_ = nullptr;
    ULONGLONG cpu_ = 0;
    LRESULT rows_ = -1;
    DWORD since_ = GetTickCount();
};

// Waits until done() holds, for as long as the dialog's thread makes progress.
Wait WaitFor(HWND dialog, const std::function<bool()>& done)
{
    Progress progress(dialog);
    while (!done()) {
        if (Crashed()) return Wait::Crashed;
        if (progress.Stalled()) return Wait::Stalled;
        Sleep(kPollMs);
    }
    return Wait::Reached;
}

// Waits until the thread of window (the dialog's thread) has handled everything sent before and
// takes messages again.
Wait Settle(HWND dialog, HWND window)
{
    return WaitFor(dialog, [window] {
        DWORD_PTR ignored = 0;
        return !IsWindow(window) || SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 200, &ignored) != 0;
    });
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The window's text, read without a message to its thread (which may be busy or stopped).
std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    InternalGetWindowText(window, text, 1024);
    return text;
}

// The visible dialog boxes of this process that match, top first. Only dialog boxes are looked at:
// the system lists the windows of that class, where a walk over all windows asks after each one.
// A walk cut short by the window it stood at closing is made again.
std::vector<HWND> ProcessDialogs(const std::function<bool(HWND)>& match)
{
    std::vector<HWND> found;
    for (bool cut = true; cut;) {
        cut = false;
        found.clear();
        for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); window != nullptr;) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && match(window))
                found.push_back(window);
            HWND next = FindWindowExW(nullptr, window, L"#32770", nullptr);
            cut = next == nullptr && !IsWindow(window);
            window = next;
        }
    }
    return found;
}

// The file-open dialog that the composition dialog opened: owned by it, or by no window when the
// composition dialog was not the active window as the file dialog opened.
HWND FindFileDialog(HWND dialog)
{
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    std::vector<HWND> found = ProcessDialogs([dialog, thread](HWND w) {
        HWND owner = GetWindow(w, GW_OWNER);
        return w != dialog && (owner == dialog || (owner == nullptr && GetWindowThreadProcessId(w, nullptr) == thread));
    });
    return found.empty() ? nullptr : found.front();
}

// A box (e.g. an error message) that the file dialog shows over itself.
HWND FindBoxOver(HWND fileDialog)
{
    std::vector<HWND> found = ProcessDialogs([fileDialog](HWND w) { return GetWindow(w, GW_OWNER) == fileDialog; });
    return found.empty() ? nullptr : found.front();
}

// The text of a message box: its longest static text.
std::wstring MessageOf(HWND box)
{
    std::wstring message;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        std::wstring text = TextOf(child);
        if (ClassOf(child) == L"Static" && text.size() > message.size()) message = text;
    }
    return message;
}

// The file dialog's file name box: the first visible edit field, inside a combo box or not.
HWND FindFileNameBox(HWND fileDialog)
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumChildWindows(
        fileDialog,
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (ClassOf(window) == L"Edit" && IsWindowVisible(window) &&
                !(GetWindowLongW(window, GWL_STYLE) & ES_READONLY)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void PressButtonOf(HWND owner, int id)
{
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(owner, id)));
}

// True when the wait reached its state; otherwise the error says why not: what was shown
// crashed, or the dialog's thread stalled (then the error is stalled).
bool Reached(Wait wait, const std::wstring& shown, const std::wstring& stalled, std::wstring& error)
{
    if (wait == Wait::Reached) return true;
    error = wait == Wait::Crashed ? CrashText(shown) : stalled;
    return false;
}

// Closes what the file dialog shows, then the file dialog itself, so that the composition
// dialog can be used again after a failed pick.
void DismissFileDialog(HWND dialog, HWND fileDialog)
{
    for (int i = 0; i < 5 && IsWindow(fileDialog) && !Crashed(); ++i) {
        if (HWND box = FindBoxOver(fileDialog)) {
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            WaitFor(dialog, [box] { return !IsWindow(box); });
        } else {
            PressButtonOf(fileDialog, IDCANCEL);
            WaitFor(dialog, [fileDialog] { return !IsWindow(fileDialog); });
        }
    }
    Settle(dialog, dialog);
}

// Presses "File 추가" and waits for the file-open dialog.
HWND OpenFileDialog(HWND dialog, std::wstring& error)
{
    HWND button = GetDlgItem(dialog, kFileAdd);
    if (button == nullptr || !IsWindowEnabled(button)) {
        error = L"the button \"File 추가\" cannot be pressed";
        return nullptr;
    }
    // Posted: the handler runs the file dialog's modal loop and returns only when it is closed.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileAdd, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    HWND fileDialog = nullptr;
    Wait opened = WaitFor(dialog, [&] { return (fileDialog = FindFileDialog(dialog)) != nullptr; });
    // The file dialog is ready for input once its thread takes messages again.
    if (!Reached(opened, L"the dialog", L"no file dialog was opened", error) ||
        !Reached(Settle(dialog, fileDialog), L"the file dialog", L"the file dialog does not respond", error)) {
        return nullptr;
    }
    return fileDialog;
}

// Waits until the file dialog is closed and the composition dialog has dealt with the result.
bool FinishFileDialog(HWND dialog, HWND fileDialog, std::wstring& error)
{
    Wait closed = WaitFor(dialog, [&] { return !IsWindow(fileDialog) || FindBoxOver(fileDialog) != nullptr; });
    // A file dialog that stopped without closing is left alone: its thread does not answer.
    if (!Reached(closed, L"the file dialog", L"the file dialog did not close", error)) return false;
    if (HWND box = FindBoxOver(fileDialog)) {
        error = L"the file dialog refused the files: " + MessageOf(box);
        DismissFileDialog(dialog, fileDialog);
        return false;
    }
    return Reached(Settle(dialog, dialog), L"the dialog", L"the dialog does not respond", error);
}

bool AddFiles(HWND dialog, const std::vector<std::wstring>& paths, std::wstring& error)
{
    if (paths.empty()) {
        error = L"add needs at least one path";
        return false;
    }
    HWND fileDialog = OpenFileDialog(dialog, error);
    if (fileDialog == nullptr) return false;
    HWND nameBox = FindFileNameBox(fileDialog);
    if (nameBox == nullptr) {
        error = L"the file dialog has no file name box";
        DismissFileDialog(dialog, fileDialog);
        return false;
    }
    // The names as a user types several of them: each in double quotes.
    std::wstring typed;
    for (const std::wstring& path : paths) {
        if (!typed.empty()) typed += L' ';
        typed += L'"' + path + L'"';
    }
    SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    PressButtonOf(fileDialog, IDOK);
    return FinishFileDialog(dialog, fileDialog, error);
}

bool AddCancelled(HWND dialog, std::wstring& error)
{
    HWND fileDialog = OpenFileDialog(dialog, error);
    if (fileDialog == nullptr) return false;
    PressButtonOf(fileDialog, IDCANCEL);
    return FinishFileDialog(dialog, fileDialog, error);
}

// Clicks a button as the mouse does: a radio button is checked first, then its parent is told.
bool Click(HWND dialog, int id, std::wstring& error)
{
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) {
        error = L"the dialog has no control " + std::to_wstring(id);
        return false;
    }
    if (!IsWindowEnabled(button)) {
        error = L"the button \"" + TextOf(button) + L"\" is disabled";
        return false;
    }
    SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

bool Close(HWND dialog, int id, std::wstring& error)
{
    if (!Click(dialog, id, error)) return false;
    return Reached(WaitFor(dialog, [dialog] { return !IsWindow(dialog); }), L"the dialog", L"the dialog did not close",
                   error);
}

bool ParseNumber(const std::wstring& word, int& value)
{
    if (word.empty() || word.size() > 9) return false;
    for (wchar_t c : word) {
        if (c < L'0' || c > L'9') return false;
    }
    value = std::stoi(word);
    return true;
}

bool SelectRows(HWND dialog, const std::vector<std::wstring>& words, std::wstring& error)
{
    HWND list = GetDlgItem(dialog, kFileList);
    int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<int> chosen;
    for (size_t i = 1; i < words.size(); ++i) {
        int row = 0;
        if (!ParseNumber(words[i], row) || row >= rows) {
            error = L"there is no row " + words[i] + L" (the list has " + std::to_wstring(rows) + L")";
            return false;
        }
        chosen.push_back(row);
    }
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED;
    for (int row : chosen) SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    return true;
}

bool ChoosePolicy(HWND dialog, const std::wstring& word, std::wstring& error)
{
    HWND combo = GetDlgItem(dialog, kScalePolicy);
    int entries = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    int entry = 0;
    if (!ParseNumber(word, entry) || entry >= entries) {
        error = L"there is no scale policy " + word;
        return false;
    }
    SendMessageW(combo, CB_SETCURSEL, entry, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kScalePolicy, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return true;
}

// "arrange 0|1" and "dir 0|1": the first or second button of a radio pair.
bool ClickChoice(HWND dialog, const std::vector<std::wstring>& words, int firstId, std::wstring& error)
{
    if (words.size() != 2 || (words[1] != L"0" && words[1] != L"1")) {
        error = words[0] + L" takes 0 or 1";
        return false;
    }
    return Click(dialog, firstId + (words[1] == L"1" ? 1 : 0), error);
}

} // namespace

HWND FindCompositionDialog()
{
    std::vector<HWND> found = ProcessDialogs([](HWND w) { return TextOf(w) == kDialogTitle; });
    return found.empty() ? nullptr : found.front();
}

bool PerformDialogAction(HWND dialog, const std::vector<std::wstring>& words, std::wstring& error)
{
    CrashWatch watch;
    if (dialog == nullptr || !IsWindow(dialog)) {
        error = L"the dialog is not open";
        return false;
    }
    if (words.empty()) {
        error = L"no dialog action given";
        return false;
    }
    const std::wstring& action = words[0];
    if (action == L"add") return AddFiles(dialog, std::vector<std::wstring>(words.begin() + 1, words.end()), error);
    if (action == L"add-cancel") return AddCancelled(dialog, error);
    if (action == L"delete-all") return Click(dialog, kDeleteAll, error);
    if (action == L"delete-selected") return Click(dialog, kDeleteSelected, error);
    if (action == L"select") return SelectRows(dialog, words, error);
    if (action == L"arrange") return ClickChoice(dialog, words, kArrangeManual, error);
    if (action == L"dir") return ClickChoice(dialog, words, kDirVertical, error);
    if (action == L"policy") {
        if (words.size() != 2) {
            error = L"policy takes the number of one entry";
            return false;
        }
        return ChoosePolicy(dialog, words[1], error);
    }
    if (action == L"ok") return Close(dialog, IDOK, error);
    if (action == L"cancel") return Close(dialog, IDCANCEL, error);
    error = L"unknown dialog action: " + action;
    return false;
}
