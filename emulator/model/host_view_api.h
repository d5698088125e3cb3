// What the host program's drawing window reads of the open drawing: its content on paper, its
// preview geometry and the view state the plug-in sets. Exported from VekLib.dll beside the
// plug-in's interface.
#pragma once

#include "host/VekLib.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VEK_VIEW_LINE = 0,      // p = x1, y1, x2, y2
    VEK_VIEW_CIRCLE = 1,    // p = cx, cy, r
    VEK_VIEW_ARC = 2,       // p = cx, cy, x1, y1, x2, y2, r (counter-clockwise from x1, y1)
    VEK_VIEW_DOT = 3,       // p = x, y
    VEK_VIEW_DIMENSION = 4, // p = x1, y1, x2, y2[, x3, y3] (pointCount points); value, height, arrows
    VEK_VIEW_COMMENT = 5,   // p = x, y; angle, height, text
};

// One shape of the drawing in paper millimetres (both frames at their origins and scales).
typedef struct VekViewItem {
    int kind;
    int segment;     // the number of the segment it belongs to
    int segmentType; // VEK_SEGMENT_FIGURE, _DIMENSION, _COMMENT
    int style;       // line style number, 0 when none was given
    int pointCount;  // dimensions: definition points given in p
    double p[7];
    double value;     // dimensions: the measure shown
    double height;    // dimensions and comments: character height, mm
    double arrows[4]; // dimensions: length and width of the first and second arrow, mm
    double angle;     // comments: radians on paper
    const wchar_t* text; // comments, and dimensions shown by a text of their own (else null);
                         // valid during the call only
} VekViewItem;

typedef void (*VekViewSink)(const VekViewItem* item, void* context);

// Hands every shape of the permanent segments to sink, in creation order.
VEKAPI void VekHostWalkDrawing(VekViewSink sink, void* context);
// Hands the shapes of one of `shares` runs of consecutive permanent segments to sink, runs of
// about the same number of elements: the runs of shares 0, 1, ... in turn are what
// VekHostWalkDrawing hands over. The drawing may be walked in several threads at once this way
// while nothing changes it.
VEKAPI void VekHostWalkDrawingShare(int share, int shares, VekViewSink sink, void* context);
// Hands every shape of the transient (preview) segments to sink.
VEKAPI void VekHostWalkPreview(VekViewSink sink, void* context);

// What changed in the permanent segments since the last call (a drawing opened or made counts
// as everything). Returns 1 when everything changed: then nothing is handed over, and the view
// reads the drawing again with VekHostWalkDrawing. Otherwise hands the number of each segment
// made, edited or deleted to `changed` (either may be null), then the shapes of those that still
// exist to `sink`, and returns 0.
VEKAPI int VekHostWalkChanges(void (*changed)(int segment, void* context), VekViewSink sink, void* context);

typedef struct VekViewState {
    double scale;      // frame 1
    double frameScale; // frame 2
    double origins[2][2]; // by frame - 1, in the frame's own units
    double paper[2];      // width, height, mm
    int currentFrame;
    int hasZoom;          // a zoom window was asked for with VekFilFitZoom2
    double zoom[4];       // its corners in the units of the frame current at that time
    double display[2];    // the sum of VekEnvMoveDisplayPosition offsets
} VekViewState;

VEKAPI void VekHostGetViewState(VekViewState* state);

#ifdef __cplusplus
}
#endif
