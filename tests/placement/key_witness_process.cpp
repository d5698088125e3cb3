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

} // namespace

KeyWitness::KeyWitness(bool hold, const std::wstring& release)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    log_ = std::wstring(temp) + L"tilomer-key-witness-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log_.c_str());
    std::wstring command = L"\"" + BinDir() + L"\\key_witness.exe\" \"" + log_ + L"\"";
    if (hold) command += L" hold";
    if (hold && !release.empty()) command += L" \"" + release + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
        return;
    for (int waited = 0; waited < 15000; waited += 20) {
        std::vector<std::string> lines = ReadLines(log_);
        if (!lines.empty() && lines[0] == "ready") {
            ready_ = true;
            return;
        }
        if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0) return;
    }
}

KeyWitness::~KeyWitness()
{
    if (!process_.hProcess) return;
    if (HWND window = Window()) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    DeleteFileW(log_.c_str());
}

HWND KeyWitness::Window() const
{
    HWND window = nullptr;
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
