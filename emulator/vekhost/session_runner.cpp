#include "session_runner.h"

#include "dialog_driver.h"
#include "host_window.h"
#include "model/host_drawing_api.h"
#include "protocol/host_protocol_api.h"

#include <windows.h>

#include <functional>
#include <memory>

namespace {

const DWORD kPollMilliseconds = 20;
// How soon a host that is not at rest is asked again.
const DWORD kRetryMilliseconds = 2;

class Session {
public:
    Session(const SessionOptions& options) : options_(options) {}
    bool Run(const std::vector<ScriptLine>& lines, std::wstring& error);

private:
    enum class Wait { Finished, DialogOpen, TimedOut };

    bool RunLine(const ScriptLine& line, std::wstring& reason);
    bool RunDialogLine(const ScriptLine& line, std::wstring& reason);
    bool TypeLine(const ScriptLine& line, std::wstring& reason);
    // Runs work on the user-interface thread and waits for it; work may set the reason of a
    // failure. The dialog that the work opens ends the wait early.
    bool OnHostThread(std::function<void(std::wstring&)> work, std::wstring& reason);
    Wait WaitForOutstanding();
    // Waits until the host is at rest twice, a settle apart, with nothing handled in between (the
    // dialog, once open, ends the wait).
    bool WaitUntilIdle(std::wstring& reason);
    // Asks the user-interface thread whether it is at rest: nothing waits in its queue (keys,
    // posted or sent messages, timers) and it is not inside work or typed text. True also when
    // it cannot answer because it is inside the dialog that has opened meanwhile.
    bool HostAtRest();
    bool CommandRunning();

    SessionOptions options_;
    // Work that the user-interface thread has not finished: it is inside the dialog's loop.
    HANDLE outstanding_ = nullptr;
    std::shared_ptr<std::wstring> outstandingReason_;
    int commandLine_ = 0;  // the line that started the running command
    std::wstring commandText_;
    int dialogLine_ = 0;   // the line during which the open dialog appeared
    std::wstring dialogText_;
};

std::wstring Name(int number, const std::wstring& text)
{
    return L"line " + std::to_wstring(number) + L" (" + text + L")";
}

bool Session::OnHostThread(std::function<void(std::wstring&)> work, std::wstring& reason)
{
    outstandingReason_ = std::make_shared<std::wstring>();
    outstanding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::shared_ptr<std::wstring> result = outstandingReason_;
    PostToHostThread([work, result] { work(*result); }, outstanding_);
    switch (WaitForOutstanding()) {
    case Wait::Finished:
        reason = *result;
        return reason.empty();
    case Wait::DialogOpen:
        return true;
    case Wait::TimedOut:
        reason = L"the host is still busy after " + std::to_wstring(options_.capMilliseconds / 1000) + L" s";
        return false;
    }
    return false;
}

Session::Wait Session::WaitForOutstanding()
{
    DWORD start = GetTickCount();
    while (WaitForSingleObject(outstanding_, kPollMilliseconds) == WAIT_TIMEOUT) {
        if (FindCompositionDialog()) return Wait::DialogOpen;
        if (GetTickCount() - start > options_.capMilliseconds) return Wait::TimedOut;
    }
    CloseHandle(outstanding_);
    outstanding_ = nullptr;
    return Wait::Finished;
}

bool Session::WaitUntilIdle(std::wstring& reason)
{
    DWORD start = GetTickCount();
    while (true) {
        if (FindCompositionDialog()) return true;
        if (HostAtRest()) {
            // Nothing may arrive or be handled while the host settles.
            long activity = HostActivity();
            Sleep(options_.settleMilliseconds);
            if (FindCompositionDialog()) return true;
            if (HostActivity() == activity && HostAtRest()) return true;
        } else {
            Sleep(kRetryMilliseconds);
        }
        if (GetTickCount() - start > options_.capMilliseconds) {
            reason = L"the host did not come to rest within " + std::to_wstring(options_.capMilliseconds / 1000) + L" s";
            return false;
        }
    }
}

bool Session::HostAtRest()
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto empty = std::make_shared<bool>(false);
    // Posted messages come before input, so keys the plug-in queued are still waiting here.
    PostToHostThread([empty] {
        *empty = HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER)) == 0;
    }, done);
    DWORD start = GetTickCount();
    while (WaitForSingleObject(done, kPollMilliseconds) == WAIT_TIMEOUT) {
        // The thread went into the plug-in meanwhile; the event stays open for its answer.
        if (FindCompositionDialog()) return true;
        if (GetTickCount() - start > options_.capMilliseconds) return false;
    }
    CloseHandle(done);
    // Answered from inside the plug-in's own message loop, the thread is still busy.
    return *empty && !HostBusy();
}

bool Session::CommandRunning()
{
    bool running = false;
    std::wstring ignored;
    OnHostThread([&running](std::wstring&) { running = VekHostIsCommandRunning() != 0; }, ignored);
    return running;
}

bool Session::TypeLine(const ScriptLine& line, std::wstring& reason)
{
    if (!OnHostThread([](std::wstring& why) {
            if (!VekHostIsCommandRunning()) why = L"no command is running";
            else ActivateHostWindow();
        }, reason))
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
    if (SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)) != keys.size()) {
        reason = L"the keys could not be sent";
        return false;
    }
    DWORD start = GetTickCount();
    while (HostEnterCount() == enters) {
        if (FindCompositionDialog()) return true;
        if (GetTickCount() - start > options_.capMilliseconds) {
            reason = L"the typed keys did not reach the host window";
            return false;
        }
        Sleep(kRetryMilliseconds);
    }
    return true;
}

bool Session::RunDialogLine(const ScriptLine& line, std::wstring& reason)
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
        switch (WaitForOutstanding()) {
        case Wait::Finished:
            reason = *outstandingReason_;
            return reason.empty();
        case Wait::DialogOpen:
            return true;
        case Wait::TimedOut:
            reason = L"the host is still busy after the dialog closed";
            return false;
        }
    }
    return true;
}

bool Session::RunLine(const ScriptLine& line, std::wstring& reason)
{
    const std::wstring& command = line.command;
    if (command == L"dialog") return RunDialogLine(line, reason);
    if (FindCompositionDialog()) {
        reason = L"the dialog is open; only dialog lines can run";
        return false;
    }
    if (command == L"type") return TypeLine(line, reason);
    if (command == L"start") {
        commandLine_ = line.number;
        commandText_ = line.text;
    }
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
    }, reason);
}

bool Session::Run(const std::vector<ScriptLine>& lines, std::wstring& error)
{
    for (const ScriptLine& line : lines) {
        std::wstring reason;
        bool dialogBefore = FindCompositionDialog() != nullptr;
        if (!RunLine(line, reason) || !WaitUntilIdle(reason)) {
            error = Name(line.number, line.text) + L": " + reason;
            return false;
        }
        if (!dialogBefore && FindCompositionDialog()) {
            dialogLine_ = line.number;
            dialogText_ = line.text;
        }
    }
    if (FindCompositionDialog()) {
        error = Name(dialogLine_, dialogText_) + L": the dialog opened here is still open at the end of the script";
        return false;
    }
    if (CommandRunning()) {
        error = Name(commandLine_, commandText_) + L": the command started here is still waiting at the end of the script";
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
