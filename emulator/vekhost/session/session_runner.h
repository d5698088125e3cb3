// Runs a session script as a user would: on its own thread, handing each command to the host's
// user-interface thread and waiting until the host has finished with it.
#pragma once

#include "session_script.h"

#include <string>
#include <vector>

struct SessionOptions {
    // A line fails when the host, busy with it, has done no work for this long: no callback of
    // the plug-in returned, no key was handled, no part of a file was read or written, no line
    // went into the transcript (VekHostWorkCount stood still).
    unsigned long idleMilliseconds = 60000;
    // When not 0, a line also fails when it keeps the host busy for longer than this, at work
    // or not.
    unsigned long lineTimeoutMilliseconds = 0;
};

// Runs the lines; the user-interface thread must be running the host's message loop. True when
// every line ran; otherwise false with a message naming the line.
bool RunSession(const std::vector<ScriptLine>& lines, const SessionOptions& options,
                std::wstring& error);
