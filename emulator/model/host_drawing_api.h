// What the host program (vekhost.exe) and the tests do to the open drawing directly, as a user
// would through the host's own menus. Exported from VekLib.dll beside the plug-in's interface.
#pragma once

#include "host/VekLib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opens a drawing file as the drawing the user works on. 0, or -1 when it cannot be loaded (the
// open drawing then stays as it was).
VEKAPI int VekHostOpenDrawing(const wchar_t* path);
// Why the last VekHostOpenDrawing that failed could not open its file ("the text ends too soon",
// "there is no such file", ...); valid until the next call of VekHostOpenDrawing.
VEKAPI const wchar_t* VekHostOpenFailure(void);
// Opens an empty drawing that has no path yet (scale 1, frame scale 1, frame 1 current).
VEKAPI void VekHostNewDrawing(void);
// Makes an unsaved change to the open drawing.
VEKAPI void VekHostTouchDrawing(void);
// Saves the open drawing under path, which becomes its path. 0 or -1.
VEKAPI int VekHostSaveDrawing(const wchar_t* path);
// Writes the open drawing as JSON: the drawing file format plus "path", "modified" and, per
// segment, "id", "transient" and "source". 0 or -1.
VEKAPI int VekHostDumpDrawing(const wchar_t* path);
// Renders the open drawing on paper as SVG. 0 or -1.
VEKAPI int VekHostRenderSvg(const wchar_t* path);
// Drops the transient (preview) segments; the host does this before it delivers an event.
VEKAPI void VekHostDropTransientSegments(void);
// Number of result-list handles (VekIddOpenApIdData) open now and not closed yet.
VEKAPI int VekHostOpenResultListCount(void);

#ifdef __cplusplus
}
#endif
