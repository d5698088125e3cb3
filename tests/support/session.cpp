/*
 * Runs the host program as a child process in a temporary folder made for one case and gathers its
 * exit code, transcript and console output. The HostCase constructor makes the folder and copies
 * the binaries, and Run then writes the script, starts the program, waits for it and reads its two
 * files into a SessionResult, whose methods search the transcript lines. Problems on the way are
 * recorded as gtest failures instead of being thrown, and the destructor looks at them to decide
 * whether the folder stays. The settings_key functions are separate: they work on one registry key
 * of the current user, which HostCase neither saves nor restores.
 */
#include "support/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// IsAbsolute and Parent look for backslashes only, so paths from scripts or the environment pass
// through here first.
std::wstring Slashes(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

bool IsAbsolute(const std::wstring& path)
{
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && path[0] == L'\\');
}

// "C:\a\b" gives "C:\a"; a path without a backslash gives an empty one, which ends the recursion
// of CreateFolders.
std::wstring Parent(const std::wstring& path)
{
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

void CreateFolders(const std::wstring& folder)
{
    // The recursion climbs to the nearest folder that exists and creates the missing ones on the
    // way back, since CreateDirectoryW makes one level only.
    if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    CreateFolders(Parent(folder));
    CreateDirectoryW(folder.c_str(), nullptr);
}

// The carriage return is dropped so that lines can be compared exactly. A final line break adds no
// entry: "a\r\nb\r\n" gives two lines.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wstringstream stream(text);
    std::wstring line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::wstring BinSource()
{
    const char* dir = std::getenv("TILOMER_BIN_DIR");
    return dir ? Slashes(WideFromUtf8(dir)) : L"";
}

// Under wine the build folder is a Unix path: reach it through the drive that maps "/".
std::wstring WindowsPath(const std::wstring& path)
{
    // BinSource has already turned "/home/x" into "\home\x", which becomes "Z:\home\x" here. An
    // empty path stays empty, which the constructor relies on to notice an unset variable.
    if (!path.empty() && path[0] == L'\\') return L"Z:" + path;
    return path;
}

// The process id keeps test programs running side by side apart, and the counter does so for cases
// within one program. When a folder of that name is left from an earlier process with the same id,
// creation fails and the next number is tried.
std::wstring NewRoot()
{
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring base = temp;
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    for (int attempt = 0;; ++attempt) {
        std::wstring root = base + L"\\tilomer-session-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(counter++);
        if (CreateDirectoryW(root.c_str(), nullptr) || attempt > 100) return root;
    }
}

// Keeps a path with spaces together as one argument. Nothing is escaped, so the text must hold no
// quote and must not end with a backslash, which would be read as escaping the closing quote.
std::wstring Quote(const std::wstring& arg)
{
    return L"\"" + arg + L"\"";
}

// Deletes a leftover of the same name; true when no such file is there.
bool RemoveEarlier(const std::wstring& path)
{
    // A file that is still held open fails with another error code and so gives false.
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool SessionResult::Has(const std::wstring& line) const
{
    return Find(line) >= 0;
}

int SessionResult::Find(const std::wstring& line, int from) const
{
    // A negative start counts as 0 and one past the end finds nothing. Passing the previous index
    // plus 1 steps through repeated lines or checks their order.
    for (size_t i = from < 0 ? 0 : from; i < transcript.size(); ++i)
        if (transcript[i] == line) return static_cast<int>(i);
    return -1;
}

int SessionResult::Count(const std::wstring& line) const
{
    int count = 0;
    for (const std::wstring& l : transcript)
        if (l == line) ++count;
    return count;
}

std::vector<std::wstring> SessionResult::Starting(const std::wstring& prefix) const
{
    std::vector<std::wstring> lines;
    for (const std::wstring& l : transcript)
        if (l.compare(0, prefix.size(), prefix) == 0) lines.push_back(l);
    return lines;
}

std::string SessionResult::Report() const
{
    std::string report = "exit code " + std::to_string(exitCode) + (timedOut ? " (timed out)" : "") +
                         "\n--- vekhost output ---\n" + Utf8FromWide(output) +
                         "--- transcript ---\n";
    for (const std::wstring& line : transcript) report += Utf8FromWide(line) + "\n";
    return report;
}

// ---------------------------------------------------------------------------------------------

HostCase::HostCase() : HostCase(L"host") {}

// BinDir needs both members, so the folders are made in the body, and before CopyBinary, which
// does not create them. ADD_FAILURE lets the constructor go on, so one missing binary does not
// hide another.
HostCase::HostCase(const std::wstring& hostFolder) : root_(NewRoot()), hostFolder_(Slashes(hostFolder))
{
    CreateFolders(BinDir());
    std::wstring source = WindowsPath(BinSource());
    if (source.empty()) ADD_FAILURE() << "TILOMER_BIN_DIR is not set";
    for (const char* name : {"vekhost.exe", "VekLib.dll", "Tilomer.dll"}) CopyBinary(name);
}

HostCase::~HostCase()
{
    // HasFailure covers the whole running test so far, so a failed expectation anywhere in it
    // keeps the folder, not just a failed Run.
    if (::testing::Test::HasFailure()) {
        std::cerr << "session files kept in " << Utf8FromWide(root_) << "\n";
        return;
    }
    DeleteTree(root_);
}

std::wstring HostCase::HostDir() const
{
    return root_ + L"\\" + hostFolder_;
}

std::wstring HostCase::BinDir() const
{
    return HostDir() + L"\\bin";
}

// Only builds the path; the constructor creates the bin folder but not this one.
std::wstring HostCase::WorkspaceDir() const
{
    return HostDir() + L"\\vek_ap\\Tmp";
}

std::wstring HostCase::Path(const std::string& relative) const
{
    std::wstring path = Slashes(WideFromUtf8(relative));
    return IsAbsolute(path) ? path : root_ + L"\\" + path;
}

void HostCase::WriteText(const std::string& relative, const std::string& utf8) const
{
    std::wstring path = Path(relative);
    CreateFolders(Parent(path));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The write is tried only with a valid handle, and a short write counts as a failure too.
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) &&
              written == utf8.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!ok) ADD_FAILURE() << "cannot write " << Utf8FromWide(path);
}

void HostCase::WriteJson(const std::string& relative, const nlohmann::json& json) const
{
    WriteText(relative, json.dump(2));
}

std::string HostCase::ReadText(const std::string& relative) const
{
    return ReadBytes(Path(relative));
}

nlohmann::json HostCase::ReadJson(const std::string& relative) const
{
    // With exceptions turned off, bad text gives a discarded value, which is turned into a plain
    // null. A missing file arrives as empty text and ends the same way.
    nlohmann::json json = nlohmann::json::parse(ReadText(relative), nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

bool HostCase::Exists(const std::string& relative) const
{
    return GetFileAttributesW(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void HostCase::CopyBinary(const std::string& name) const
{
    std::wstring wide = WideFromUtf8(name);
    std::wstring from = WindowsPath(BinSource()) + L"\\" + wide;
    if (!CopyFileW(from.c_str(), (BinDir() + L"\\" + wide).c_str(), FALSE))
        ADD_FAILURE() << "cannot copy " << Utf8FromWide(from);
}

// Each early return leaves the defaults, exit code -1 and no transcript, beside a recorded
// failure, so a run that never started cannot pass for exit code 0.
SessionResult HostCase::Run(const std::string& script, const std::vector<std::wstring>& args,
                            DWORD timeoutMs) const
{
    SessionResult result;
    WriteText("session.vks", script);
    // Each run's transcript and output are files of its own, created new: a host of an earlier
    // run that is still going away may hold that run's files for a while.
    std::string number = std::to_string(++runs_);
    std::wstring log = Path("transcript-" + number + ".txt");
    std::wstring outputPath = Path("output-" + number + ".txt");
    if (!RemoveEarlier(log) || !RemoveEarlier(outputPath)) {
        ADD_FAILURE() << "a file of an earlier case is in the way of " << Utf8FromWide(log);
        return result;
    }

    std::wstring exe = BinDir() + L"\\vekhost.exe";
    std::wstring commandLine = Quote(exe) + L" " + Quote(Path("session.vks")) + L" --log " + Quote(log);
    for (const std::wstring& arg : args) commandLine += L" " + Quote(arg);

    // The child can write to the file only if the handle is inheritable and CreateProcessW is told
    // to pass handles on; both are needed.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << Utf8FromWide(outputPath);
        return result;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may change the command line in place, so it gets a writable copy with its own
    // terminator.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    BOOL started = CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  root_.c_str(), &startup, &process);
    // The child has its own copy of the handle by now. Closing ours before the check covers a
    // failed start as well.
    CloseHandle(output);
    if (!started) {
        ADD_FAILURE() << "cannot start " << Utf8FromWide(exe);
        return result;
    }
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
        // Termination is asynchronous; this wait makes sure the process has ended before its files
        // are read. The code 99 does not reach the result, whose exitCode stays -1.
        WaitForSingleObject(process.hProcess, INFINITE);
        result.timedOut = true;
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.exitCode = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // The bytes are decoded as a whole before splitting, so no multi-byte character is cut. A log
    // that was never written gives an empty transcript.
    result.transcript = SplitLines(WideFromUtf8(ReadBytes(log)));
    result.output = WideFromUtf8(ReadBytes(outputPath));
    return result;
}

// ---------------------------------------------------------------------------------------------

namespace settings_key {

// The extern declaration in the header gives this constant external linkage; without it a const
// would be local to this file.
const wchar_t kKey[] = L"SOFTWARE\\Quenlow\\VEK\\Tilomer";

void DeleteKey()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}

namespace {

void SetValue(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot create the settings key";
        return;
    }
    if (RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        ADD_FAILURE() << "cannot write the value " << Utf8FromWide(name);
    RegCloseKey(key);
}

} // namespace

void SetString(const std::wstring& name, const std::wstring& value)
{
    // The registry counts bytes and expects the terminator to be included: "ab" is stored as (2 +
    // 1) * 2 = 6 bytes.
    SetValue(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::optional<std::wstring> GetString(const std::wstring& name)
{
    if (ValueType(name) != REG_SZ) return std::nullopt;
    DWORD size = 0;
    // Without a buffer the call only reports the size in bytes, which then sizes the string for
    // the second call.
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_SZ, nullptr, &value[0], &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The size includes the terminator: "ab" comes back as 6 bytes, so 3 characters, and is cut to
    // 2 here.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

DWORD ValueType(const std::wstring& name)
{
    HKEY key;
    // A missing key gives the same answer as a missing value, so GetString returns nothing in both
    // cases.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return REG_NONE;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_NONE;
    RegCloseKey(key);
    return type;
}

} // namespace settings_key
