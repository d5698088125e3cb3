// Free names for the copies that a preparation pass saves in the workspace, g_tempFolder.
//
// A pass runs over the batch from drawing 0 in order and forgets, at drawing 0, what an earlier
// pass knew. The workspace folder is then read once, for the pass's first copy; the names it held
// and the names given to this pass's copies are kept in memory, so that finding a free name never
// looks at the disk again during the pass.
#pragma once

#include <afx.h>

// Forgets the names read and given: a pass calls it at its first drawing.
void ForgetWorkspaceNames();

// The figure-frame copy of drawing `index`. A name is taken by the copies of the drawings before
// this one in the pass, and by anything in the workspace except this drawing's own copy of an
// earlier pass, which a new pass over the same batch therefore finds and overwrites.
CString FigureCopyPath(int index);
// The converted copy of drawing `index`: a name that nothing in the workspace has.
CString ConvertedCopyPath(int index);
