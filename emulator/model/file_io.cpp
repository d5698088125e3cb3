#include "model/file_io.h"

#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "model/segment_groups.h"
#include "protocol/work_count.h"

namespace model {
namespace {

// Files are read and written in parts of this size, each counted as work done.
constexpr size_t kPart = 4 << 20;
// A file is read in runs of at least this size, at most this many at once.
constexpr size_t kFewestRunBytes = 16 << 20;
constexpr unsigned kMostReadThreads = 8;
constexpr size_t kPageBytes = 4096;
// How long a save waits for another process that is saving the same file.
constexpr DWORD kBusyWaitMs = 120000;
constexpr DWORD kBusyRetryMs = 50;

bool WriteAll(HANDLE file, std::string_view bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const DWORD part = static_cast<DWORD>(std::min(kPart, bytes.size() - at));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + at, part, &done, nullptr) || done != part)
            return false;
        at += part;
        NoteHostWork();
    }
    return true;
}

// Puts the open temporary file in place of path while it is still held, so that no other save
// can open it between the rename and the last write.
bool RenameOpenFile(HANDLE file, const std::wstring& target)
{
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(target.c_str(), 32768, full, nullptr);
    if (length == 0 || length >= 32768)
        return false;
    const std::wstring path(full, length);
    const size_t nameBytes = path.size() * sizeof(wchar_t);
    std::string buffer(sizeof(FILE_RENAME_INFO) + nameBytes, '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(&buffer[0]);
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(path.begin(), path.end(), rename->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

// Removes the open file when its handle is closed.
void DeleteOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Opens the temporary file of path for writing, alone: a file left by a save that was cut short
// is truncated and reused. While another process is saving path, waits for it.
HANDLE OpenTemporary(const std::wstring& temporary)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            GetTickCount() - start > kBusyWaitMs)
            return file;
        Sleep(kBusyRetryMs);
    }
}

long long Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

bool StampOpenFile(HANDLE file, FileStamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times;
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        return false;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.size = static_cast<unsigned long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    stamp.written = times.LastWriteTime.QuadPart;
    stamp.changed = times.ChangeTime.QuadPart;
    stamp.taken = Now();
    return true;
}

} // namespace

bool FileStamp::Settled() const
{
    constexpr long long kTwoSeconds = 20000000; // in 100 ns
    return taken - written >= kTwoSeconds && taken - changed >= kTwoSeconds;
}

bool StampFile(const std::wstring& path, FileStamp& stamp)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = StampOpenFile(file, stamp);
    CloseHandle(file);
    return ok;
}

std::wstring TemporaryPathFor(const std::wstring& path)
{
    return path + L".saving.tmp";
}

bool ReadWholeFile(const std::wstring& path, FileBytes& bytes, FileStamp* stamp)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    FileBytes read;
    bool ok = (!stamp || StampOpenFile(file, *stamp)) && GetFileSizeEx(file, &size) && size.QuadPart < 0x7fffffff;
    if (ok) {
        read.size = static_cast<size_t>(size.QuadPart);
        read.data.reset(new char[std::max<size_t>(read.size, 1)]);
        // Under wine, a read into pages of a fresh block not touched yet went several times slower
        // than into touched ones, and took no speed from more threads: each thread touches the
        // pages of its run before it reads the run.
        const unsigned threads = std::max(1u, std::min(kMostReadThreads, std::thread::hardware_concurrency()));
        const size_t runs = std::max<size_t>(1, std::min<size_t>(threads, read.size / kFewestRunBytes));
        const size_t step = (read.size / runs + kPart - 1) / kPart * kPart;
        std::vector<char> runOk(runs, 0);
        auto readRun = [&](size_t run) {
            const size_t end = std::min(read.size, (run + 1) * step);
            for (size_t page = run * step; page < end; page += kPageBytes)
                read.data[page] = 0;
            bool good = true;
            for (size_t at = run * step; good && at < end;) {
                const DWORD part = static_cast<DWORD>(std::min(kPart, end - at));
                OVERLAPPED where = {};
                where.Offset = static_cast<DWORD>(at);
                where.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(at) >> 32);
                DWORD done = 0;
                good = ReadFile(file, read.data.get() + at, part, &done, &where) && done == part;
                at += part;
                NoteHostWork();
            }
            runOk[run] = good;
        };
        ForEachGroup(runs, readRun);
        ok = std::find(runOk.begin(), runOk.end(), 0) == runOk.end();
    }
    CloseHandle(file);
    if (ok)
        bytes = std::move(read);
    return ok;
}

ReplacingFile::ReplacingFile(const std::wstring& path) : path_(path), file_(INVALID_HANDLE_VALUE), ok_(false)
{
    if (path.empty())
        return;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return;
    file_ = OpenTemporary(TemporaryPathFor(path));
    ok_ = file_ != INVALID_HANDLE_VALUE;
}

ReplacingFile::~ReplacingFile()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    DeleteOnClose(file_);
    CloseHandle(file_);
}

bool ReplacingFile::Write(std::string_view bytes)
{
    ok_ = ok_ && WriteAll(file_, bytes);
    return ok_;
}

bool ReplacingFile::Commit()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return false;
    bool ok = ok_ && FlushFileBuffers(file_) && RenameOpenFile(file_, path_);
    if (!ok)
        DeleteOnClose(file_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    ok_ = false;
    return ok;
}

bool WriteFileReplacing(const std::wstring& path, const std::string& bytes)
{
    ReplacingFile file(path);
    return file.Write(bytes) && file.Commit();
}

} // namespace model
