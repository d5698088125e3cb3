// The host program's main window and its user-interface thread: a key-in line that turns typed
// keys into typed-text events, and a way for other threads to have work done on this thread.
// The session script and the interactive host both run on it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// What the interactive drawing window adds to the host window: it sees every message first
// (true when it has handled it, with the result) and takes the key-in line's text on Enter.
struct HostWindowHooks {
    bool (*message)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void (*typed)(const std::wstring& text);
    void (*status)(const std::wstring& line);
};

// Creates the window (shown, in the foreground, with the keyboard focus) on the calling thread,
// which becomes the user-interface thread. With hooks it is the interactive drawing window,
// without them the small window of a session. False when it cannot be created.
bool CreateHostWindow(const HostWindowHooks* hooks = nullptr);
HWND HostWindow();
// The key-in line as typed so far.
const std::wstring& HostKeyinLine();

// Runs the thread's message loop until QuitHostWindow is called.
void RunHostMessageLoop();
// Ends the message loop (from any thread).
void QuitHostWindow();

// Runs work on the user-interface thread (from any other thread) and returns at once. done is
// signalled when the work has returned.
void PostToHostThread(std::function<void()> work, HANDLE done);

// Makes the host window active and focused, as a click into it does. User-interface thread only.
void ActivateHostWindow();

// Shows a line of the transcript in the window (from any thread).
void ShowHostStatus(const std::wstring& line);

// Number of Enter keys the key-in line has received (from any thread).
long HostEnterCount();
