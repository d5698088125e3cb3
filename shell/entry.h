// The plug-in's entry: registration with the host and the command's start and end functions.
#pragma once

#include <afx.h>

extern "C" __declspec(dllexport) int Startup();

int CommandStart();
void CommandEnd();
// Folder of the executable of the process that loaded the plug-in; empty when the program's
// full path cannot be read (a full path always has a backslash).
CString GetHostDirectory();
