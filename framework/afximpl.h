// Helpers shared by the framework's own sources; not part of its interface.
#pragma once

#include "afxwin.h"

// The window a dialog is owned by: the given parent, or else the thread's active window, taken up
// to its top-level window so that the dialog is modal to what the user was working in.
HWND AfxFindDialogOwner(CWnd* pParentWnd);
