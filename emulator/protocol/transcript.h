// The transcript inside VekLib.dll: every entry that the host API exposes.
#pragma once

#include <string>

// Adds "prefix: text" (or just prefix when text is null), with line breaks written as \n.
void LogEntry(const wchar_t* prefix, const wchar_t* text);
// Adds a line as it is.
void LogLine(const std::wstring& line);
