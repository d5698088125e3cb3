// Keystroke-driven continuous placement.
#pragma once

#include <afx.h>

int ContinuousPlaceReady(int argc, const double* argv);
int ContinuousPlaceExecute(int eventType, void* eventData);
// Types the text and Enter into the window that has the keyboard focus, but only while the
// foreground window belongs to this process (the host); otherwise nothing is sent.
void SendKeystrokes(CString text);
