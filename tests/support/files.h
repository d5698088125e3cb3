// Files and text for tests: UTF-8 and wide text, a file's bytes, the files of a folder, and
// deleting a folder with everything in it.
#pragma once

#include <string>
#include <vector>

std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& text);

// The bytes of a file, or "" when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// The names of the files (not folders) directly in a folder, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder);
// Deletes a folder with everything in it, read-only files included.
void DeleteTree(const std::wstring& folder);
