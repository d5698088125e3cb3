// Reading and replacing whole files.
#pragma once

#include <string>

namespace model {

// The whole content of the file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

// Writes the bytes to a temporary file beside path and then puts it in place of path, so that
// path holds either its old content or the new one, never a part. False when the folder does not
// exist, path is read-only or a folder, or anything fails; path is then unchanged.
bool WriteFileReplacing(const std::wstring& path, const std::string& bytes);

} // namespace model
