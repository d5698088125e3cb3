/*
 * Runs the two helper programs as child processes and learns what they did from log files in the
 * temp folder. A constructor clears the log, starts its program and records in ready_ whether
 * "ready" arrived in time. The queries read the log afresh on each call, so they can be used while
 * the helper runs. A destructor asks the helper to quit, waits for it and only then deletes the
 * log.
 */
#include "key_witness_process.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::wstring BinDir()
{
    const wchar_t* dir = _wgetenv(L"TILOMER_BIN_DIR");
    return dir ? dir : L".";
}

std::vector<std::string> ReadLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    FILE* file = _wfopen(path.c_str(), L"r");
    // The log may not exist yet while the helper starts, so a failed open counts as no lines.
    if (!file) return lines;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, file)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    fclose(file);
    return lines;
}

std::wstring LogPath(const wchar_t* name)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // The process id keeps the logs of test programs running at the same time apart.
    return std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L".log";
}

// Starts the program and waits until it writes "ready" as its log's first line.
bool StartProcess(std::wstring command, const std::wstring& log, PROCESS_INFORMATION& process)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets this function's own copy.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    for (int waited = 0; waited < 15000; waited += 20) {
        std::vector<std::string> lines = ReadLines(log);
        if (!lines.empty() && lines[0] == "ready") return true;
        // Doubles as the 20 ms pause between reads, up to 750 times, and gives up early if the
        // helper exits.
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) return false;
    }
    return false;
}

void EndProcess(PROCESS_INFORMATION& process)
{
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

} // namespace

KeyWitness::KeyWitness(bool hold, const std::wstring& release) : log_(LogPath(L"tilomer-key-witness-"))
{
    // A leftover log that begins with "ready" would make the start look finished too soon.
    DeleteFileW(log_.c_str());
    std::wstring command = L"\"" + BinDir() + L"\\key_witness.exe\" \"" + log_ + L"\"";
    if (hold) command += L" hold";
    if (hold && !release.empty()) command += L" \"" + release + L"\"";
    ready_ = StartProcess(command, log_, process_);
}

KeyWitness::~KeyWitness()
{
    if (!process_.hProcess) return;
    if (HWND window = Window()) PostMessageW(window, WM_CLOSE, 0, 0);
    EndProcess(process_);
    DeleteFileW(log_.c_str());
}

HWND KeyWitness::Window() const
{
    HWND window = nullptr;
    // Passing the last window found continues the search after it, past windows of the same class
    // owned by other processes.
    while ((window = FindWindowExW(nullptr, window, L"TilomerKeyWitness", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process_.dwProcessId) return window;
    }
    return nullptr;
}

std::vector<std::string> KeyWitness::Keys() const
{
    std::vector<std::string> keys;
    for (const std::string& line : ReadLines(log_))
        if (line != "ready" && line != "released") keys.push_back(line);
    return keys;
}

KeyHolder::KeyHolder(unsigned milliseconds) : log_(LogPath(L"tilomer-key-holder-"))
{
    DeleteFileW(log_.c_str());
    ready_ = StartProcess(L"\"" + BinDir() + L"\\key_holder.exe\" \"" + log_ + L"\" " +
                              std::to_wstring(milliseconds),
                          log_, process_);
}

KeyHolder::~KeyHolder()
{
    if (!process_.hProcess) return;
    // Posted to the helper's first thread, the one running its message loop.
    PostThreadMessageW(process_.dwThreadId, WM_QUIT, 0, 0);
    EndProcess(process_);
    DeleteFileW(log_.c_str());
}

int KeyHolder::Rounds() const
{
    int rounds = 0;
    for (const std::string& line : ReadLines(log_))
        if (line.rfind("sent ", 0) == 0) ++rounds;
    return rounds;
}
