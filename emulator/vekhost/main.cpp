// vekhost.exe: the stand-in for the host CAD program. It loads the plug-in, calls its Startup and
// runs a session script against it.
//
//   vekhost.exe SCRIPT [--log FILE] [--plugin DLL] [--refuse-registration]
//
// The transcript goes to FILE (UTF-8), or to the standard output. Exit code 0 when every line of
// the script ran, 1 with a message naming the line when one could not.
#include "host_window.h"
#include "protocol/host_protocol_api.h"
#include "session_runner.h"
#include "session_script.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Options {
    std::wstring script;
    std::wstring log;
    std::wstring plugin;
    bool refuseRegistration = false;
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

bool ParseArguments(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--log" && i + 1 < argc) options.log = argv[++i];
        else if (arg == L"--plugin" && i + 1 < argc) options.plugin = argv[++i];
        else if (arg == L"--refuse-registration") options.refuseRegistration = true;
        else if (arg.compare(0, 2, L"--") != 0 && options.script.empty()) options.script = arg;
        else return false;
    }
    return !options.script.empty();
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
        Fail(L"usage: vekhost.exe SCRIPT [--log FILE] [--plugin DLL] [--refuse-registration]");
        return 1;
    }
    std::vector<ScriptLine> lines;
    std::wstring error;
    if (!ReadScript(options.script, lines, error)) {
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

    if (!CreateHostWindow()) {
        Fail(L"cannot create the host window");
        return 1;
    }
    std::wstring plugin = options.plugin.empty() ? ModuleFolder() + L"\\Tilomer.dll"
                                                 : AbsolutePath(options.plugin, L".");
    HMODULE module = LoadLibraryW(plugin.c_str());
    if (!module) {
        Fail(L"cannot load the plug-in " + plugin);
        return 1;
    }
    FARPROC address = GetProcAddress(module, "Startup");
    auto startup = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(address));
    if (!startup) {
        Fail(L"the plug-in " + plugin + L" has no Startup");
        return 1;
    }
    VekHostLog((L"startup: " + std::to_wstring(startup())).c_str());

    SessionThread session;
    session.lines = &lines;
    HANDLE thread = CreateThread(nullptr, 0, &RunSessionThread, &session, 0, nullptr);
    RunHostMessageLoop();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    VekHostSetTranscriptSink(nullptr);
    if (g_transcript != stdout) fclose(g_transcript);
    return 0;
}
