// Refusals that keep the user's own files out of the workspace, which every batch empties.
#pragma once

// False when the user's drawing (g_hostDrawingPath) lies in the workspace: the refusal is shown.
bool HostDrawingOutsideWorkspace();
// False when a drawing of the batch (g_batchFiles) lies in the workspace: the refusal is shown.
bool BatchOutsideWorkspace();
