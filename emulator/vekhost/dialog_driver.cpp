// Drives the composition dialog from the session's thread. The dialog's thread is inside the
// dialog's modal loop, so every action is a window message to the real controls: sent when its
// handler returns quickly, posted when the handler opens a modal file dialog of its own, and
// followed by a wait until the dialog's thread is back in its loop.
#include "emulator/vekhost/dialog_driver.h"

#include <commctrl.h>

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

const DWORD kTimeoutMs = 15000;
// Checking a large multiple selection takes the file dialog a while.
const DWORD kPickTimeoutMs = 120000;

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kTimeoutMs)
{
    for (DWORD start = GetTickCount(); !done();) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// Returns once the window's thread has handled everything sent before and is taking messages
// again; false when it does not within the timeout.
bool Settle(HWND window)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &ignored) != 0;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// The visible dialog boxes of this process that match.
std::vector<HWND> ProcessDialogs(const std::function<bool(HWND)>& match)
{
    struct Search {
        const std::function<bool(HWND)>* match;
        std::vector<HWND> found;
    } search = {&match, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
                (*s->match)(window)) {
                s->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The file-open dialog that the composition dialog opened.
HWND FindFileDialog(HWND dialog)
{
    std::vector<HWND> found = ProcessDialogs([dialog](HWND w) { return GetWindow(w, GW_OWNER) == dialog; });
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

// Closes what the file dialog shows, then the file dialog itself, so that the composition
// dialog can be used again after a failed pick.
void DismissFileDialog(HWND fileDialog)
{
    for (int i = 0; i < 5 && IsWindow(fileDialog); ++i) {
        if (HWND box = FindBoxOver(fileDialog)) {
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            PressButtonOf(fileDialog, IDCANCEL);
        }
        WaitUntil([fileDialog] { return !IsWindow(fileDialog); }, 2000);
    }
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
    if (!WaitUntil([&] { return (fileDialog = FindFileDialog(dialog)) != nullptr; })) {
        error = L"no file dialog was opened";
        return nullptr;
    }
    // The dialog is ready for input once its thread takes messages again.
    Settle(fileDialog);
    return fileDialog;
}

// Waits until the file dialog is closed and the composition dialog has dealt with the result.
bool FinishFileDialog(HWND dialog, HWND fileDialog, std::wstring& error)
{
    bool closed = WaitUntil([&] { return !IsWindow(fileDialog) || FindBoxOver(fileDialog) != nullptr; },
                            kPickTimeoutMs) &&
                  !IsWindow(fileDialog);
    if (!closed) {
        HWND box = FindBoxOver(fileDialog);
        error = box ? L"the file dialog refused the files: " + MessageOf(box) : L"the file dialog did not close";
        DismissFileDialog(fileDialog);
        Settle(dialog);
        return false;
    }
    if (!Settle(dialog) || !Settle(dialog)) {
        error = L"the dialog does not respond";
        return false;
    }
    return true;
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
        DismissFileDialog(fileDialog);
        Settle(dialog);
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
    if (!WaitUntil([dialog] { return !IsWindow(dialog); })) {
        error = L"the dialog did not close";
        return false;
    }
    return true;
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
