// Runs a session script as a user would: on its own thread, handing each command to the host's
// user-interface thread and waiting until the host has finished with it.
#pragma once

#include "session_script.h"

#include <string>
#include <vector>

struct SessionOptions {
    // How long one line may keep the host busy before the session gives up.
    unsigned long capMilliseconds = 300000;
    // How long the host must stay at rest, with nothing arriving, before the next line runs.
    unsigned long settleMilliseconds = 20;
};

// Runs the lines; the user-interface thread must be running the host's message loop. True when
// every line ran; otherwise false with a message naming the line.
bool RunSession(const std::vector<ScriptLine>& lines, const SessionOptions& options,
                std::wstring& error);
