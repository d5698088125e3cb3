// The File menu's work on the open drawing: the common file dialogs for the host's file types,
// saving, and the question about unsaved changes. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

// The open drawing's file name, or "Untitled" when it has no path yet.
std::wstring DrawingDisplayName();

// The file dialog to open or save a drawing; false when the user cancelled it.
bool AskDrawingPath(HWND owner, bool save, std::wstring& path);

// Saves under the drawing's path (Save As when it has none), or under a path the user picks.
// False when nothing was saved; a failure has been shown.
bool SaveDrawing(HWND owner);
bool SaveDrawingAs(HWND owner);

// True when the open drawing may be let go: it has no unsaved changes, or the user answered the
// question by having them saved or dropped. False on Cancel or when saving failed.
bool MayLeaveDrawing(HWND owner);
