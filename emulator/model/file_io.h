// Reading and replacing whole files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace model {

// What tells one content of a file on disk from another: the file itself (its volume and index:
// a save that puts a new file in place gives another index), its size, and the times it was last
// written and changed (writing into the file in place sets both; the change time cannot be set
// back by a program).
struct FileStamp {
    unsigned long volume = 0;
    unsigned long long index = 0;
    unsigned long long size = 0;
    long long written = 0;
    long long changed = 0;
    // The system time when the stamp was taken.
    long long taken = 0;

    bool SameContent(const FileStamp& other) const
    {
        return volume == other.volume && index == other.index && size == other.size &&
               written == other.written && changed == other.changed;
    }
    // Whether the file was last written or changed at least two seconds before the stamp was
    // taken. Times have a coarse grain: a file written again within the same tick as the stamp
    // could keep its times, so only a settled file can be known to be unchanged later.
    bool Settled() const;
};

// The whole content of a file, in a block of its own that is not cleared before the read
// (clearing the block of a big file took longer than reading it).
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view View() const { return std::string_view(data.get(), size); }
};

// The whole content of the file; false when it cannot be read. With stamp, also the file's stamp,
// taken before the read (a change during the read then shows as another stamp later). A big file
// is read in parts at once, one a thread.
bool ReadWholeFile(const std::wstring& path, FileBytes& bytes, FileStamp* stamp = nullptr);
// The stamp of the file as it is now; false when it cannot be had.
bool StampFile(const std::wstring& path, FileStamp& stamp);

// The temporary file that a save of path writes first: path + ".saving.tmp", beside it.
std::wstring TemporaryPathFor(const std::wstring& path);

// A file written in parts into the temporary file of path, then put in place of path by Commit,
// so that path holds either its old content or the new one, never a part: a big file is written
// without its whole text in memory. Not committed, the temporary file is removed. A temporary
// file left by a save that was cut short (the process killed) is reused; while another process
// saves path, the open waits for it (up to two minutes).
class ReplacingFile {
public:
    explicit ReplacingFile(const std::wstring& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False once anything failed (the folder does not exist, path is read-only or a folder).
    bool Write(std::string_view bytes);
    // Puts the written file in place of path; false when that or an earlier part failed.
    bool Commit();

private:
    std::wstring path_;
    void* file_;
    bool ok_;
};

// Writes the bytes as one ReplacingFile. False when the folder does not exist, path is read-only or a folder,
// or anything fails; path is then unchanged and no temporary file is left.
bool WriteFileReplacing(const std::wstring& path, const std::string& bytes);

} // namespace model
