// The temporary workspace below the host's base directory, and the string and folder helpers.
#pragma once

#include <afxcoll.h>

CString JoinStrings(CString a, CString b);
// g_hostDir followed by "\vek_ap\Tmp\".
CString GetTempFolder();
// The file name of a path: its last non-empty piece between backslashes.
CString FileNameOfPath(const CString& path);
// The non-empty runs of text between separators, in order; returns their number.
int SplitString(CString separator, CString text, CStringArray& pieces);
// Creates every folder level of path from the top down; returns the number of levels tried.
int CreateFolderPath(CString path);
// Deletes a folder with everything in it (and its parent when that is left empty).
int DeleteFolderTree(CString path);
