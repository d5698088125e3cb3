// The drawing file list of the composition dialog: the path array with a case-insensitive find,
// and the multi-selection file pick.
#pragma once

#include <afxcoll.h>

// A string array that finds its elements without regard to case.
class CiStCStringArray : public CStringArray {
public:
    ~CiStCStringArray() override = default;

    // Index of the first element equal to text when compared without regard to case, or -1.
    INT_PTR FindNoCase(CString text) const;
};

// Shows the file-open dialog in initialFolder with filter (the framework's "text|pattern||"
// form) and appends each picked file's full path, name (after the last backslash) and folder
// (before it) to the three arrays. The number of files picked, or -1 when the dialog was not
// ended with OK.
int PickFiles(CString initialFolder, CString filter, CStringArray& paths, CStringArray& names,
              CStringArray& folders);
