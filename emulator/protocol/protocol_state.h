// The state of the command protocol inside VekLib.dll. Used on the host's user-interface thread
// only, like the plug-in's callbacks.
#pragma once

#include "host/VekLib.h"

#include <string>

// The event being handled, as the Evt functions report it. It stays current until the next one.
struct CurrentEvent {
    int type = 0;
    VekPoint point = {0, 0};
    std::wstring text;
};

struct ProtocolState {
    VekStartFunc start = nullptr;
    VekEndFunc end = nullptr;
    bool registrationAccepted = true;

    bool running = false;
    VekReadyFunc ready = nullptr;     // the current ready function (called again on result 3)
    VekReadyFunc nextReady = nullptr; // named by VekCtlSetReadyFunc, taken on result 2
    VekExecuteFunc execute = nullptr;
    VekPoint defaultPoint = {0, 0};   // what the next ready function gets

    unsigned int mask = 0;
    bool echoSet = false;
    VekEchoRecord echo = {};

    CurrentEvent event;
};

ProtocolState& Protocol();
