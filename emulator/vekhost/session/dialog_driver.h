// Operates the plug-in's open composition dialog for a session script, through its real window
// and controls, as a user would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The plug-in's open dialog "도면일괄합성" in this process, or nullptr.
HWND FindCompositionDialog();

// Performs one `dialog` line on the open dialog. words are the words after "dialog", with paths
// already made absolute. False, with a reason in error, when the action cannot be done.
// Called on the session's user thread, never on the host's user-interface thread (which is inside
// the dialog's modal loop): it works through window messages, may block until the dialog has
// reacted, and returns when the action is complete (for ok and cancel: when the dialog is closed).
// A dialog (or file dialog) that crashes during the action is reported in error; its thread is
// then held, and the caller is expected to end the process.
bool PerformDialogAction(HWND dialog, const std::vector<std::wstring>& words, std::wstring& error);
