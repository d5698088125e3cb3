#include "session_runner.h"

#include "dialog_driver.h"
#include "host_window.h"
#include "pending_input.h"
#include "model/host_drawing_api.h"
#include "protocol/host_protocol_api.h"

#include <windows.h>

#include <cwchar>
#include <functional>
#include <memory>

namespace {

const DWORD kPollMilliseconds = 20;
// How soon a host that is not at rest is asked again.
const DWORD kRetryMilliseconds = 2;
// How often an include line looks for its script.
const DWORD kScriptPollMilliseconds = 5;

std::wstring SecondsText(unsigned long milliseconds)
{
    wchar_t text[32];
    swprintf(text, 32, L"%g s", milliseconds / 1000.0);
    return text;
}

// How long a line may wait for the host: for as long as the host keeps doing work, and no longer
// than the line's time-out when one is set.
class LineWatch {
public:
    explicit LineWatch(const SessionOptions& options) : options_(options) {}

    // True when the wait must give up; reason then says why.
    bool Expired(std::wstring& reason)
    {
        DWORD now = GetTickCount();
        long work = VekHostWorkCount();
        if (work != work_) {
            work_ = work;
            lastWork_ = now;
        }
        if (options_.lineTimeoutMilliseconds && now - start_ > options_.lineTimeoutMilliseconds) {
            reason = L"the host is still busy after " + SecondsText(options_.lineTimeoutMilliseconds) +
                     L" (--line-timeout)";
            return true;
        }
        if (now - lastWork_ > options_.idleMilliseconds) {
            reason = L"the host is stuck: it has done no work for " + SecondsText(options_.idleMilliseconds);
            return true;
        }
        return false;
    }

private:
    const SessionOptions& options_;
    DWORD start_ = GetTickCount();
    DWORD lastWork_ = start_;
    long work_ = VekHostWorkCount();
};

class Session {
public:
    Session(const SessionOptions& options) : options_(options) {}
    bool Run(const std::vector<ScriptLine>& lines, std::wstring& error);

private:
    bool RunLines(const std::vector<ScriptLine>& lines, std::wstring& error);
    // Waits until the included script exists, then runs its lines.
    bool Include(const ScriptLine& line, std::wstring& error);
    enum class Wait { Finished, DialogOpen, TimedOut };
    enum class Rest { AtRest, Busy, TimedOut };

    // Every wait of a line ends with a failure when the line's watch expires; the reason says so.
    bool RunLine(const ScriptLine& line, LineWatch& watch, std::wstring& reason);
    bool RunDialogLine(const ScriptLine& line, LineWatch& watch, std::wstring& reason);
    bool TypeLine(const ScriptLine& line, LineWatch& watch, std::wstring& reason);
    // Runs work on the user-interface thread and waits for it; work may set the reason of a
    // failure. The dialog that the work opens ends the wait early.
    bool OnHostThread(std::function<void(std::wstring&)> work, LineWatch& watch, std::wstring& reason);
    Wait WaitForOutstanding(LineWatch& watch, std::wstring& reason);
    // Waits until the host is at rest (the dialog, once open, ends the wait).
    bool WaitUntilIdle(LineWatch& watch, std::wstring& reason);
    // Asks the user-interface thread whether it is at rest, waiting for the user: no callback of
    // the plug-in is under way, nothing waits in its queue (keys, posted or sent messages, timers
    // due), no key the plug-in or the script sent is still on its way and no timer the plug-in
    // armed is still to come. At rest also when it cannot answer because it is inside the dialog
    // that has opened meanwhile.
    Rest HostAtRest(LineWatch& watch, std::wstring& reason);
    bool CommandRunning();

    SessionOptions options_;
    // Work that the user-interface thread has not finished: it is inside the dialog's loop.
    HANDLE outstanding_ = nullptr;
    std::shared_ptr<std::wstring> outstandingReason_;
    std::wstring commandLine_; // the line that started the running command
    std::wstring dialogLine_;  // the line during which the open dialog appeared
    std::vector<std::wstring> including_; // the included scripts being run, outermost first
};

std::wstring Name(const ScriptLine& line)
{
    return (line.script.empty() ? L"" : line.script + L" ") + L"line " + std::to_wstring(line.number) +
           L" (" + line.text + L")";
}

bool Session::OnHostThread(std::function<void(std::wstring&)> work, LineWatch& watch, std::wstring& reason)
{
    outstandingReason_ = std::make_shared<std::wstring>();
    outstanding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::shared_ptr<std::wstring> result = outstandingReason_;
    PostToHostThread([work, result] { work(*result); }, outstanding_);
    switch (WaitForOutstanding(watch, reason)) {
    case Wait::Finished:
        reason = *result;
        return reason.empty();
    case Wait::DialogOpen:
        return true;
    case Wait::TimedOut:
        return false;
    }
    return false;
}

Session::Wait Session::WaitForOutstanding(LineWatch& watch, std::wstring& reason)
{
    while (WaitForSingleObject(outstanding_, kPollMilliseconds) == WAIT_TIMEOUT) {
        if (FindCompositionDialog()) return Wait::DialogOpen;
        if (watch.Expired(reason)) return Wait::TimedOut;
    }
    CloseHandle(outstanding_);
    outstanding_ = nullptr;
    return Wait::Finished;
}

bool Session::WaitUntilIdle(LineWatch& watch, std::wstring& reason)
{
    while (true) {
        if (FindCompositionDialog()) return true;
        Rest rest = HostAtRest(watch, reason);
        if (rest == Rest::TimedOut) return false;
        if (rest == Rest::AtRest) return true;
        Sleep(kRetryMilliseconds);
        if (watch.Expired(reason)) return false;
    }
}

Session::Rest Session::HostAtRest(LineWatch& watch, std::wstring& reason)
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto atRest = std::make_shared<bool>(false);
    // Everything is asked at one moment on the thread itself. Posted messages come before input,
    // so keys that have arrived are still waiting here; keys on their way and timers not yet due
    // are counted where the plug-in sends and arms them.
    PostToHostThread([atRest] {
        *atRest = !VekHostInCallback() &&
                  HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER)) == 0 &&
                  KeysInFlight() == 0 && TimersArmed() == 0;
    }, done);
    while (WaitForSingleObject(done, kPollMilliseconds) == WAIT_TIMEOUT) {
        // The thread went into the plug-in meanwhile; the event stays open for its answer.
        if (FindCompositionDialog()) return Rest::AtRest;
        if (watch.Expired(reason)) return Rest::TimedOut;
    }
    CloseHandle(done);
    return *atRest ? Rest::AtRest : Rest::Busy;
}

bool Session::CommandRunning()
{
    bool running = false;
    std::wstring ignored;
    LineWatch watch(options_);
    OnHostThread([&running](std::wstring&) { running = VekHostIsCommandRunning() != 0; }, watch, ignored);
    return running;
}

bool Session::TypeLine(const ScriptLine& line, LineWatch& watch, std::wstring& reason)
{
    if (!OnHostThread([](std::wstring& why) {
            if (!VekHostIsCommandRunning()) why = L"no command is running";
            else ActivateHostWindow();
        }, watch, reason))
        return false;
    std::vector<INPUT> keys;
    for (wchar_t c : line.rest) {
        INPUT key = {};
        key.type = INPUT_KEYBOARD;
        key.ki.wScan = c;
        key.ki.dwFlags = KEYEVENTF_UNICODE;
        keys.push_back(key);
        key.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        keys.push_back(key);
    }
    INPUT enter = {};
    enter.type = INPUT_KEYBOARD;
    enter.ki.wVk = VK_RETURN;
    enter.ki.wScan = 0x1C;
    keys.push_back(enter);
    enter.ki.dwFlags = KEYEVENTF_KEYUP;
    keys.push_back(enter);
    long enters = HostEnterCount();
    NoteKeysSent(static_cast<unsigned>(keys.size()));
    if (SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)) != keys.size()) {
        reason = L"the keys could not be sent";
        return false;
    }
    while (HostEnterCount() == enters) {
        if (FindCompositionDialog()) return true;
        if (watch.Expired(reason)) {
            reason = L"the typed keys did not reach the host window (" + reason + L")";
            return false;
        }
        Sleep(kRetryMilliseconds);
    }
    return true;
}

bool Session::RunDialogLine(const ScriptLine& line, LineWatch& watch, std::wstring& reason)
{
    HWND dialog = FindCompositionDialog();
    if (!dialog) {
        reason = L"no dialog is open";
        return false;
    }
    if (!PerformDialogAction(dialog, line.words, reason)) {
        if (reason.empty()) reason = L"the dialog action failed";
        return false;
    }
    if (FindCompositionDialog()) return true;
    // The dialog is closed: the work that opened it goes on.
    if (outstanding_) {
        switch (WaitForOutstanding(watch, reason)) {
        case Wait::Finished:
            reason = *outstandingReason_;
            return reason.empty();
        case Wait::DialogOpen:
            return true;
        case Wait::TimedOut:
            reason = L"after the dialog closed, " + reason;
            return false;
        }
    }
    return true;
}

bool Session::RunLine(const ScriptLine& line, LineWatch& watch, std::wstring& reason)
{
    const std::wstring& command = line.command;
    if (command == L"dialog") return RunDialogLine(line, watch, reason);
    if (FindCompositionDialog()) {
        reason = L"the dialog is open; only dialog lines can run";
        return false;
    }
    if (command == L"type") return TypeLine(line, watch, reason);
    if (command == L"start") commandLine_ = Name(line);
    std::wstring path = line.words.empty() ? L"" : line.words[0];
    ScriptLine event = line;
    return OnHostThread([event, path](std::wstring& why) {
        const std::wstring& command = event.command;
        bool eventLine = command == L"end" || command == L"point" || command == L"move";
        if (eventLine && !VekHostIsCommandRunning()) {
            why = L"no command is running";
            return;
        }
        if (eventLine || command == L"start") ActivateHostWindow();
        if (command == L"open") {
            if (VekHostOpenDrawing(path.c_str()) != 0) why = L"cannot open " + path;
        } else if (command == L"new") {
            VekHostNewDrawing();
        } else if (command == L"touch") {
            VekHostTouchDrawing();
        } else if (command == L"save") {
            if (VekHostSaveDrawing(path.c_str()) != 0) why = L"cannot save " + path;
        } else if (command == L"dump") {
            if (VekHostDumpDrawing(path.c_str()) != 0) why = L"cannot dump to " + path;
        } else if (command == L"svg") {
            if (VekHostRenderSvg(path.c_str()) != 0) why = L"cannot render to " + path;
        } else if (command == L"start") {
            if (VekHostStartCommand() != 0) why = L"no command is registered";
        } else if (command == L"end") {
            VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr);
        } else if (command == L"point") {
            VekHostDeliverEvent(VEK_EVENT_POINT, event.x, event.y, nullptr);
        } else if (command == L"move") {
            VekHostDeliverEvent(VEK_EVENT_MOTION, event.x, event.y, nullptr);
        }
    }, watch, reason);
}

bool Session::Include(const ScriptLine& line, std::wstring& error)
{
    const std::wstring& path = line.words[0];
    for (const std::wstring& running : including_) {
        if (CompareStringOrdinal(running.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) {
            error = Name(line) + L": the script includes itself";
            return false;
        }
    }
    // No limit: the file comes when whoever started the session has it ready (compose, once the
    // drawings are imported), and whoever gives up on it ends the session.
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        DWORD why = GetLastError();
        if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) break;
        Sleep(kScriptPollMilliseconds);
    }
    std::vector<ScriptLine> lines;
    std::wstring reason;
    if (!ReadScript(path, lines, reason)) {
        // A line of the included script that cannot be understood is named in it.
        error = reason.compare(0, 5, L"line ") == 0 ? FileNameOf(path) + L" " + reason
                                                   : Name(line) + L": " + reason;
        return false;
    }
    for (ScriptLine& included : lines) included.script = FileNameOf(path);
    including_.push_back(path);
    bool ran = RunLines(lines, error);
    including_.pop_back();
    return ran;
}

bool Session::RunLines(const std::vector<ScriptLine>& lines, std::wstring& error)
{
    for (const ScriptLine& line : lines) {
        if (line.command == L"include") {
            if (!Include(line, error)) return false;
            continue;
        }
        std::wstring reason;
        bool dialogBefore = FindCompositionDialog() != nullptr;
        LineWatch watch(options_);
        if (!RunLine(line, watch, reason) || !WaitUntilIdle(watch, reason)) {
            error = Name(line) + L": " + reason;
            return false;
        }
        if (!dialogBefore && FindCompositionDialog()) dialogLine_ = Name(line);
    }
    return true;
}

bool Session::Run(const std::vector<ScriptLine>& lines, std::wstring& error)
{
    if (!RunLines(lines, error)) return false;
    if (FindCompositionDialog()) {
        error = dialogLine_ + L": the dialog opened here is still open at the end of the script";
        return false;
    }
    if (CommandRunning()) {
        error = commandLine_ + L": the command started here is still waiting at the end of the script";
        return false;
    }
    return true;
}

} // namespace

bool RunSession(const std::vector<ScriptLine>& lines, const SessionOptions& options,
                std::wstring& error)
{
    Session session(options);
    return session.Run(lines, error);
}
