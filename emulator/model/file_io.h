// Reading and replacing whole files.
#pragma once

#include <string>

namespace model {

// The whole content of the file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

// The temporary file that a save of path writes first: path + ".saving.tmp", beside it.
std::wstring TemporaryPathFor(const std::wstring& path);

// Writes the bytes to the temporary file of path and then puts it in place of path, so that path
// holds either its old content or the new one, never a part. A temporary file left by a save that
// was cut short (the process killed) is reused; while another process saves path, this save waits
// for it (up to two minutes). False when the folder does not exist, path is read-only or a folder,
// or anything fails; path is then unchanged and no temporary file is left.
bool WriteFileReplacing(const std::wstring& path, const std::string& bytes);

} // namespace model
