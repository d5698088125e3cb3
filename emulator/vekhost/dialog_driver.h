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
bool PerformDialogAction(HWND dialog, const std::vector<std::wstring>& words, std::wstring& error);
