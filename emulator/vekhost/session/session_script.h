// The session script: one command a line, read before anything runs.
#pragma once

#include <string>
#include <vector>

struct ScriptLine {
    int number = 0;             // 1-based line number in the file
    std::wstring text;          // the line as written, for messages (a long line cut short)
    std::wstring command;       // first word
    std::vector<std::wstring> words; // the words after the command
    std::wstring rest;          // for `type`: the rest of the line after "type "
    double x = 0, y = 0;        // for `point` and `move`
    std::wstring script;        // the file name of the included script the line is in; empty
                                // for the session's own script
};

// Reads the UTF-8 script at path (a byte-order mark may begin it; lines end in LF or CR LF).
// Relative paths in it are made absolute against the script's folder. False with a message
// naming the line when a line cannot be understood or is not such text (UTF-16, not UTF-8, a
// NUL, a CR alone, a byte-order mark past the start).
bool ReadScript(const std::wstring& path, std::vector<ScriptLine>& lines, std::wstring& error);

// Folder of a path, without its last backslash.
std::wstring FolderOf(const std::wstring& path);
// The last part of a path, after its last backslash or slash.
std::wstring FileNameOf(const std::wstring& path);
// path made absolute against folder (when it is relative), with backslashes.
std::wstring AbsolutePath(const std::wstring& path, const std::wstring& folder);
