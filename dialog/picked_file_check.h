// What the file-open dialog hands back is checked before it joins the batch: the system's dialog
// cuts a longer path to MAX_PATH - 1 characters, and the cut path may name another file, which
// the batch would then compose and save again in place.
#pragma once

#include <afx.h>
#include <afxcoll.h>

enum class PickedFile {
    Accepted,
    TooLong,  // the path is at the system's limit and may have been cut
    NotFound, // no file of this name (missing, a folder, or a pattern)
};

// Whether path, as the file dialog gave it, names the very file that was picked.
PickedFile CheckPickedFile(const CString& path);

// Shows one message for the files of a pick that were refused for that reason (nothing when
// there are none).
void ReportRefusedFiles(PickedFile reason, const CStringArray& paths);
