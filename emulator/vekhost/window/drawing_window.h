// The interactive host: the drawing window in which a person opens, views and saves drawings and
// runs the plug-in's command with the mouse, the keys and the menus.
#pragma once

#include "host_window.h"

#include <string>

struct DrawingWindowOptions {
    std::wstring drawing;     // opened at the start when given
    std::wstring dump;        // written after every command and at the end when given
    // The plug-in's command as typed into the key-in line and shown in the Command menu; empty
    // when no command is registered.
    std::wstring commandName;
};

// The hooks that make the host window the drawing window.
const HostWindowHooks* DrawingWindowHooks();

// Shows a message of the host itself in a modal box and logs it as "message: TEXT".
void ShowHostMessage(const std::wstring& text);

// Begins opening the drawing given at the start (none when empty) before the window exists, so
// that reading it overlaps the window's making and the plug-in's start.
void BeginDrawingWindow(const std::wstring& drawing);

// Sets up the menus, the view and the drawing once the window exists and the plug-in is loaded;
// a drawing begun with BeginDrawingWindow is shown when it has been read.
void StartDrawingWindow(const DrawingWindowOptions& options);

// Writes the dump when one was asked for (at the end of the session).
void WriteDrawingWindowDump();
