// vekhost.exe: the stand-in for the host CAD program. It loads the plug-in, calls its Startup and
// either runs a session script against it or opens the interactive drawing window.
//
//   vekhost.exe SCRIPT [--log FILE] [--plugin DLL] [--refuse-registration]
//               [--idle-limit SECONDS] [--line-timeout SECONDS]
//   vekhost.exe --script SCRIPT [...]
//   vekhost.exe [DRAWING] [--log FILE] [--dump FILE] [--plugin DLL] [--refuse-registration]
//
// A first argument ending in .pls or .ulcad is a drawing; any other is a script. The transcript
// goes to FILE (UTF-8), or to the standard output. A script's exit code is 0 when every line of
// the script ran, 1 with a message naming the line when one could not. A line fails when the host,
// busy with it, does no work for the idle limit (60 s unless given), or when it takes longer than
// the line time-out (none unless given).
#include "drawing_window.h"
#include "host_window.h"
#include "pending_input.h"
#include "protocol/host_protocol_api.h"
#include "session_runner.h"
#include "session_script.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Options {
    std::wstring script;
    std::wstring drawing;
    std::wstring dump;
    std::wstring log;
    std::wstring plugin;
    bool refuseRegistration = false;
    SessionOptions session;
    bool sessionOptionsGiven = false;
};

std::mutex g_outputMutex;
FILE* g_transcript = nullptr;

std::string Utf8(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size,
                        nullptr, nullptr);
    return bytes;
}

void WriteTranscriptLine(const wchar_t* line)
{
    std::string bytes = Utf8(line) + "\n";
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        fwrite(bytes.data(), 1, bytes.size(), g_transcript);
        fflush(g_transcript);
    }
    ShowHostStatus(line);
}

void Fail(const std::wstring& message)
{
    std::string bytes = "vekhost: " + Utf8(message) + "\n";
    std::lock_guard<std::mutex> lock(g_outputMutex);
    fwrite(bytes.data(), 1, bytes.size(), stderr);
    fflush(stderr);
}

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH * 4];
    DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return FolderOf(std::wstring(path, size));
}

bool IsDrawingPath(const std::wstring& path)
{
    size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring extension = path.substr(dot);
    return CompareStringOrdinal(extension.c_str(), -1, L".pls", -1, TRUE) == CSTR_EQUAL ||
           CompareStringOrdinal(extension.c_str(), -1, L".ulcad", -1, TRUE) == CSTR_EQUAL;
}

// A number of seconds above 0 (and below a million), as milliseconds.
bool ReadSeconds(const wchar_t* text, unsigned long& milliseconds)
{
    wchar_t* end = nullptr;
    double seconds = wcstod(text, &end);
    if (end == text || *end || !(seconds > 0.0) || !(seconds < 1e6)) return false;
    milliseconds = static_cast<unsigned long>(seconds * 1000.0 + 0.5);
    return milliseconds > 0;
}

bool ParseArguments(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--idle-limit" || arg == L"--line-timeout") {
            unsigned long& limit = arg == L"--idle-limit" ? options.session.idleMilliseconds
                                                          : options.session.lineTimeoutMilliseconds;
            if (i + 1 >= argc || !ReadSeconds(argv[++i], limit)) return false;
            options.sessionOptionsGiven = true;
        } else if (arg == L"--log" && i + 1 < argc) options.log = argv[++i];
        else if (arg == L"--plugin" && i + 1 < argc) options.plugin = argv[++i];
        else if (arg == L"--script" && i + 1 < argc && options.script.empty()) options.script = argv[++i];
        else if (arg == L"--dump" && i + 1 < argc) options.dump = argv[++i];
        else if (arg == L"--refuse-registration") options.refuseRegistration = true;
        else if (arg.compare(0, 2, L"--") == 0 || !options.script.empty() || !options.drawing.empty()) return false;
        else if (IsDrawingPath(arg)) options.drawing = arg;
        else options.script = arg;
    }
    if (options.script.empty()) return !options.sessionOptionsGiven;
    return options.drawing.empty() && options.dump.empty();
}

// The plug-in's base name: typing it (or picking it in the Command menu) starts its command.
std::wstring CommandName(const std::wstring& path)
{
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

// Loads the plug-in and calls its Startup. False with the reason when that cannot be done.
bool LoadPlugin(const std::wstring& plugin, std::wstring& reason)
{
    HMODULE module = LoadLibraryW(plugin.c_str());
    if (!module) {
        reason = L"cannot load the plug-in " + plugin;
        return false;
    }
    FARPROC address = GetProcAddress(module, "Startup");
    auto startup = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(address));
    if (!startup) {
        reason = L"the plug-in " + plugin + L" has no Startup";
        return false;
    }
    int result = startup();
    VekHostLog((L"startup: " + std::to_wstring(result)).c_str());
    if (result != 0) reason = L"the plug-in " + plugin + L" did not register its command (Startup returned " +
                              std::to_wstring(result) + L")";
    return true;
}

int RunInteractive(const Options& options, const std::wstring& plugin)
{
    DrawingWindowOptions window;
    window.drawing = options.drawing.empty() ? L"" : AbsolutePath(options.drawing, L".");
    window.dump = options.dump;
    BeginDrawingWindow(window.drawing);
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr) != Gdiplus::Ok) {
        Fail(L"cannot start GDI+");
        return 1;
    }
    VekHostSetInteractive(1);
    if (!CreateHostWindow(DrawingWindowHooks())) {
        Fail(L"cannot create the host window");
        return 1;
    }
    std::wstring reason;
    if (!LoadPlugin(plugin, reason)) ShowHostMessage(L"The plug-in is not available: " + reason + L".");
    else if (!reason.empty()) ShowHostMessage(L"The plug-in's command is not available: " + reason + L".");
    if (VekHostIsCommandRegistered()) window.commandName = CommandName(plugin);
    StartDrawingWindow(window);
    RunHostMessageLoop();
    WriteDrawingWindowDump();
    Gdiplus::GdiplusShutdown(gdiplus);
    return 0;
}

struct SessionThread {
    const std::vector<ScriptLine>* lines;
    SessionOptions options;
    std::wstring error;
    bool ok = false;
};

DWORD WINAPI RunSessionThread(void* parameter)
{
    SessionThread* session = static_cast<SessionThread*>(parameter);
    session->ok = RunSession(*session->lines, session->options, session->error);
    if (!session->ok) {
        // The host may be stuck inside the plug-in (its dialog, a loop): end the process here.
        VekHostLog((L"failed: " + session->error).c_str());
        Fail(session->error);
        ExitProcess(1);
    }
    QuitHostWindow();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        Fail(L"usage: vekhost.exe [--script] SCRIPT [--log FILE] [--plugin DLL] [--refuse-registration]\n"
             L"                  [--idle-limit SECONDS] [--line-timeout SECONDS]\n"
             L"       vekhost.exe [DRAWING] [--log FILE] [--dump FILE] [--plugin DLL] [--refuse-registration]");
        return 1;
    }
    std::vector<ScriptLine> lines;
    std::wstring error;
    if (!options.script.empty() && !ReadScript(options.script, lines, error)) {
        Fail(error);
        return 1;
    }

    g_transcript = stdout;
    if (!options.log.empty()) {
        g_transcript = _wfopen(options.log.c_str(), L"wb");
        if (!g_transcript) {
            Fail(L"cannot write the log " + options.log);
            return 1;
        }
    }
    VekHostSetTranscriptSink(&WriteTranscriptLine);
    VekHostSetRegistrationAccepted(options.refuseRegistration ? 0 : 1);
    std::wstring plugin = options.plugin.empty() ? ModuleFolder() + L"\\Tilomer.dll"
                                                 : AbsolutePath(options.plugin, L".");
    if (options.script.empty()) {
        int code = RunInteractive(options, plugin);
        if (g_transcript != stdout) fclose(g_transcript);
        return code;
    }

    if (!CreateHostWindow()) {
        Fail(L"cannot create the host window");
        return 1;
    }
    std::wstring reason;
    if (!LoadPlugin(plugin, reason)) {
        Fail(reason);
        return 1;
    }
    WatchPluginInput(GetModuleHandleW(plugin.c_str()));

    SessionThread session;
    session.lines = &lines;
    session.options = options.session;
    HANDLE thread = CreateThread(nullptr, 0, &RunSessionThread, &session, 0, nullptr);
    RunHostMessageLoop();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    VekHostSetTranscriptSink(nullptr);
    if (g_transcript != stdout) fclose(g_transcript);
    return 0;
}
