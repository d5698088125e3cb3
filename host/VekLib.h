// VekLib: the host CAD's programming interface, as the plug-in imports it.
//
// Every drawing, prompt, message box and user event belongs to the host and is reached only
// through these functions. Texts are wide, coordinates and scales are doubles, and a 32-bit -1
// means failure. The functions are plain C exports of VekLib.dll.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef VEKLIB_BUILD
#define VEKAPI __declspec(dllexport)
#else
#define VEKAPI __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------
// Results, frames, event masks and types
// ---------------------------------------------------------------------------------------------

enum {
    VEK_OK = 0,
    VEK_FAILURE = -1,
};

// Frames of a drawing. Origins, searches and insertions refer to the current frame.
enum {
    VEK_FRAME_FIGURE = 1,
    VEK_FRAME_TITLE = 2,
};

// Event masks: which events reach the command's execute function.
enum {
    VEK_MASK_END_BUTTON = 0x20000,
    VEK_MASK_POINT = 0x40000,
    VEK_MASK_KEYIN = 0x1000000,
    VEK_MASK_END_AND_POINT = VEK_MASK_END_BUTTON | VEK_MASK_POINT,                 // 0x60000
    VEK_MASK_END_POINT_KEYIN = VEK_MASK_END_BUTTON | VEK_MASK_POINT | VEK_MASK_KEYIN, // 0x1060000
};

// Event types passed to an execute function.
enum {
    VEK_EVENT_POINT = 1,  // a click; VekEvtGetPoint gives its point
    VEK_EVENT_MOTION = 2, // a mouse motion, delivered only while an echo is set
    VEK_EVENT_KEYIN = 5,  // typed text, read with VekEvtGetKeyinString
    VEK_EVENT_END = 7,    // the end button
};

// Results of an execute function.
enum {
    VEK_EXEC_END = 0,        // the command is over
    VEK_EXEC_NEXT_READY = 2, // go on with the ready function named by VekCtlSetReadyFunc
    VEK_EXEC_KEEP = 3,       // keep the current functions; the ready function runs again first
};

// Segment types (VekSgmGetType).
enum {
    VEK_SEGMENT_FIGURE = 0,
    VEK_SEGMENT_DIMENSION = 1,
    VEK_SEGMENT_COMMENT = 2,
};

// The second argument of VekSgmCreateSegment.
enum {
    VEK_SEGMENT_PERMANENT = 0,
    VEK_SEGMENT_TRANSIENT = 2, // preview geometry, dropped when the next event is delivered
};

// Element types (VekElmGetType). Figure elements are 1 to 8, dimensions 11 to 31, and a comment
// element's type is its comment kind (33 to 39).
enum {
    VEK_ELEMENT_LINE = 1,
    VEK_ELEMENT_CIRCLE = 2,
    VEK_ELEMENT_ARC = 3,
    VEK_ELEMENT_POINT = 4,
    VEK_ELEMENT_POLYLINE = 5,  // decomposes into lines
    VEK_ELEMENT_RECTANGLE = 6, // decomposes into four lines
    VEK_ELEMENT_DIMENSION = 20,
    VEK_ELEMENT_COMMENT = 33,  // the plain text comment kind
};

// Primitive types of the records that VekFigGetFigure2 returns.
enum {
    VEK_PRIMITIVE_LINE = 1,
    VEK_PRIMITIVE_CIRCLE = 2,
    VEK_PRIMITIVE_ARC = 3,
    VEK_PRIMITIVE_POINT = 9,
};

// Dimension measure modes (VekDimGetMeasure, VekDimSetMeasure).
enum {
    VEK_MEASURE_LIVE = 1,   // follows the geometry, so it changes when the geometry is scaled
    VEK_MEASURE_FROZEN = 2, // keeps its value
};

// VekAriOnchkArc: the point lies on the arc.
enum { VEK_ON_ARC = 2 };

// Echo kind of the rubber-band preview (VekEvtSetEcho).
enum { VEK_ECHO_RUBBER_BAND = 4 };

// ---------------------------------------------------------------------------------------------
// Records exchanged with the host. Bytes that the plug-in does not name belong to the host:
// a record read from the host is passed back with them unchanged.
// ---------------------------------------------------------------------------------------------

typedef struct VekPoint {
    double x;
    double y;
} VekPoint;

// Result-list entry, filled by VekIddGetHeadApIdData and VekIddGetNextApIdData.
typedef struct VekIdEntry {
    int32_t segment;  // 0: segment number
    int32_t tag;      // 4: passed on first in a segment reference (VekFigGetFigure2)
    uint8_t host[16]; // 8
} VekIdEntry;

// Primitive record of VekFigGetFigure2; also the figure record of VekFigCreateFigure
// (type 1, a straight line from (d[0], d[1]) to (d[2], d[3])).
typedef struct VekPrimitive {
    int32_t type;     // 0: VEK_PRIMITIVE_*
    int32_t host0;    // 4
    double d[7];      // 8 .. 63
    uint8_t host[24]; // 64
} VekPrimitive;

// Dimension record of VekDimGetDimension.
typedef struct VekDimensionRecord {
    int32_t kind;      // 0
    uint8_t host[156]; // 4
} VekDimensionRecord;

// Dimension character sizes (VekDimGetCharSize, VekDimSetCharSize).
typedef struct VekDimCharSize {
    double size[3]; // 0, 8, 16
} VekDimCharSize;

// One arrow of a dimension (VekDimGetArrow, VekDimSetArrow).
typedef struct VekArrowRecord {
    uint8_t host[8]; // 0: not changed
    double size1;    // 8
    double size2;    // 16
} VekArrowRecord;

// Comment record of VekCmtGetComment, VekCmtAmendComment and VekCmtCreateNormal. Kind-specific
// size fields lie at fixed byte offsets beyond the named ones (see VekCmtField).
typedef struct VekCommentRecord {
    int32_t kind;      // 0: 33 to 39
    int32_t host0;     // 4
    double x;          // 8
    double y;          // 16
    uint8_t host1[24]; // 24
    double angle;      // 48, radians
    int32_t host2;     // 56
    int32_t placement; // 60: 3 shifts a multi-line text when it is rebuilt
    double charSize[4]; // 64, 72, 80, 88; charSize[3] is also the line step of a multi-line text
    uint8_t rest[192];  // 96 .. 287
} VekCommentRecord;

// Echo record of VekEvtSetEcho.
typedef struct VekEchoRecord {
    int32_t kind;   // 0: VEK_ECHO_RUBBER_BAND
    int32_t host0;  // 4
    double x;       // 8: anchor point
    double y;       // 16
} VekEchoRecord;

// Line style record of VekFigSetLineType2.
typedef struct VekStyleRecord {
    int32_t style;   // 0: line style number
    int32_t host0;   // 4
    uint8_t host1[8]; // 8
    int32_t value;   // 16: always 0
    int32_t host2;   // 20
} VekStyleRecord;

#ifdef __cplusplus
static_assert(sizeof(VekPoint) == 16, "point");
static_assert(sizeof(VekIdEntry) == 24 && offsetof(VekIdEntry, tag) == 4, "result-list entry");
static_assert(sizeof(VekPrimitive) == 88 && offsetof(VekPrimitive, d) == 8, "primitive");
static_assert(sizeof(VekDimensionRecord) == 160, "dimension");
static_assert(sizeof(VekDimCharSize) == 24, "dimension character sizes");
static_assert(sizeof(VekArrowRecord) == 24 && offsetof(VekArrowRecord, size1) == 8 &&
                  offsetof(VekArrowRecord, size2) == 16, "arrow");
static_assert(sizeof(VekCommentRecord) == 288 && offsetof(VekCommentRecord, x) == 8 &&
                  offsetof(VekCommentRecord, y) == 16 && offsetof(VekCommentRecord, angle) == 48 &&
                  offsetof(VekCommentRecord, placement) == 60 &&
                  offsetof(VekCommentRecord, charSize) == 64,
              "comment");
static_assert(sizeof(VekEchoRecord) == 24 && offsetof(VekEchoRecord, x) == 8 &&
                  offsetof(VekEchoRecord, y) == 16, "echo");
static_assert(sizeof(VekStyleRecord) == 24 && offsetof(VekStyleRecord, value) == 16, "style");
#endif

// ---------------------------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------------------------

// Start function: runs when the user starts the command.
typedef int (*VekStartFunc)(void);
// End function: runs when the host ends the command.
typedef void (*VekEndFunc)(void);
// Ready function: sets mask, prompt and execute function. argv holds argc defaults, the point
// that the host passes on (argc is 2).
typedef int (*VekReadyFunc)(int argc, const double* argv);
// Execute function: receives each event that the mask lets through. Returns VEK_EXEC_*.
typedef int (*VekExecuteFunc)(int eventType, void* eventData);
// Search filter: called with an element number; 1 accepts the element, 0 refuses it.
typedef int (*VekFilterFunc)(int element);

// ---------------------------------------------------------------------------------------------
// Ctl: registration and the command protocol
// ---------------------------------------------------------------------------------------------

// Registers the command's start and end functions. A result below 1 is a refusal.
VEKAPI int VekCtlRegisterVekLib2(VekStartFunc start, VekEndFunc end);
// Names the execute function. The format "%f %f", followed by two doubles, asks for a point with
// that default; an empty format asks for nothing.
VEKAPI int VekCtlSetExecuteFunc(VekExecuteFunc func, const wchar_t* format, ...);
// Names the ready function that an execute result of 2 goes on with.
VEKAPI int VekCtlSetReadyFunc(VekReadyFunc func, const wchar_t* text);

// ---------------------------------------------------------------------------------------------
// Evt: events
// ---------------------------------------------------------------------------------------------

VEKAPI int VekEvtSetEventMask(unsigned int mask);
// 0 when the current event carries a point, which is stored in *point; -1 otherwise.
VEKAPI int VekEvtGetPoint(VekPoint* point);
// The text of the current typed-text event (empty for other events). Valid until the next event.
VEKAPI const wchar_t* VekEvtGetKeyinString(void);
// Nonzero when the current event is a mouse motion.
VEKAPI int VekEvtIsMouseMotion(void);
// Sets the echo; motion events are delivered only while one is set. Setting the event mask
// clears it.
VEKAPI int VekEvtSetEcho(const VekEchoRecord* echo);

// ---------------------------------------------------------------------------------------------
// Msg, Dlg: messages
// ---------------------------------------------------------------------------------------------

VEKAPI int VekMsgPutMessage(const wchar_t* text);
VEKAPI int VekMsgPutErrorMessage(const wchar_t* text);
VEKAPI int VekMsgPutCursorMessage(const wchar_t* text);
VEKAPI int VekDlgMessageBox(const wchar_t* text);

// ---------------------------------------------------------------------------------------------
// Env: frames, origins, scales, display
// ---------------------------------------------------------------------------------------------

VEKAPI int VekEnvSetFrame(int frame);
VEKAPI int VekEnvGetCurrentFrame(void);
// Origin of the current frame.
VEKAPI int VekEnvGetOriginPosition(VekPoint* origin);
// Sets the origin of the current frame to the given position.
VEKAPI int VekEnvMoveOriginPosition(VekPoint origin);
// Moves the displayed part of the drawing by the given offset.
VEKAPI int VekEnvMoveDisplayPosition(VekPoint offset);
// The drawing's scale: the scale of frame 1. A point c of frame f lies on paper at
// (origin_f + c) x scale_f, in millimetres.
VEKAPI double VekEnvGetScale(void);
VEKAPI int VekEnvSetScale(double scale);
// The frame scale: the scale of frame 2.
VEKAPI double VekEnvGetFrameScale(void);
// The paper size of the drawing, in millimetres.
VEKAPI int VekEnvGetPaperSize(double* width, double* height);

// ---------------------------------------------------------------------------------------------
// Fil: drawing files
// ---------------------------------------------------------------------------------------------

// Loads a drawing file in place of the open drawing.
VEKAPI int VekFilLoadCadDrawing(const wchar_t* path, int flag);
// Saves the open drawing in the current file format version.
VEKAPI int VekFilSaveCadDrawing(const wchar_t* path, int flag);
// Saves the open drawing in the given file format version.
VEKAPI int VekFilSaveCadDrawingVersion(const wchar_t* path, int flag, int version);
// Saves a copy of the open drawing under path; the open drawing keeps its own path.
VEKAPI int VekFilSaveCadDrawingAsTmpFile(const wchar_t* path);
// Replaces the open drawing by an empty one.
VEKAPI int VekFilInitCadDrawing(void);
// Nonzero when the open drawing has unsaved changes.
VEKAPI int VekFilIsModified(void);
// Path of the open drawing; empty when it has none. Valid until the next call.
VEKAPI const wchar_t* VekFilGetCadDrawingPath(void);
// Copies the content of the current frame of the file at path into the current frame of the open
// drawing, with the file's coordinate origin on point; the new segments replace result list list.
VEKAPI int VekFilInsertCadDrawing2(const wchar_t* path, VekPoint point, double angle, int list,
                                   int flag);
// Zooms the view to the window from (x1, y1) to (x2, y2).
VEKAPI int VekFilFitZoom2(double x1, double y1, double x2, double y2);

// ---------------------------------------------------------------------------------------------
// Sgm: segments
// ---------------------------------------------------------------------------------------------

// Fills result list `list` with the segments of the current frame that hold an element the filter
// accepts. 0 when at least one was found, -1 otherwise (the list is then empty).
VEKAPI int VekSgmSearchSegment(int mode, VekFilterFunc filter, int list);
VEKAPI int VekSgmSearchSegment2(int mode, VekFilterFunc filter, int list);
VEKAPI int VekSgmGetType(int segment);
VEKAPI int VekSgmHasAttribute(int segment, int attribute);
VEKAPI int VekSgmGetHeadElementId(int segment);
VEKAPI int VekSgmGetElementCount(int segment);
// Creates a segment of the given type in the current frame (VEK_SEGMENT_TRANSIENT: a preview).
VEKAPI int VekSgmCreateSegment(int type, int flag);
VEKAPI int VekSgmDeleteSegment(int segment);
// c -> target + R(angle) x factor x (c - base) for every segment of result list `list`; the
// edited segments are put in result list `out`.
VEKAPI int VekSgmEditSegment2(int list, VekPoint base, VekPoint target, double angle,
                              double factor, int flag, int out);
// Moves the segments of result list `list` from the title frame into the figure frame, keeping
// their place on paper relative to origins at 0; the moved segments are put in result list `out`.
VEKAPI int VekSgmMoveFrame(int list, int flag, int count, int out);

// ---------------------------------------------------------------------------------------------
// Elm, Fig, Ari: elements and figures
// ---------------------------------------------------------------------------------------------

VEKAPI int VekElmGetType(int element);
VEKAPI int VekElmGetNextElementId(int element);
// Fills up to `capacity` primitive records for the segment named by ref = {entry tag, segment}.
// Returns the number of records filled, or -1.
VEKAPI int VekFigGetFigure2(const int32_t ref[2], VekPrimitive* records, int capacity);
// Creates a figure element in a segment from a figure record; returns its element number.
VEKAPI int VekFigCreateFigure(int segment, const VekPrimitive* figure);
VEKAPI int VekFigSetLineType2(int element, const VekStyleRecord* style);
// VEK_ON_ARC when the point lies on the arc of the primitive record.
VEKAPI int VekAriOnchkArc(const VekPrimitive* arc, const VekPoint* point);

// ---------------------------------------------------------------------------------------------
// Dim, Cmt: dimensions and comments
// ---------------------------------------------------------------------------------------------

VEKAPI int VekDimGetDimension(int element, VekDimensionRecord* record);
// Returns the measure's mode (VEK_MEASURE_*) and stores the measure, or -1.
VEKAPI int VekDimGetMeasure(int element, double* measure);
VEKAPI int VekDimSetMeasure(int element, int mode, double measure);
VEKAPI int VekDimGetArrow(int element, int arrow, VekArrowRecord* record);
VEKAPI int VekDimSetArrow(int element, int arrow, const VekArrowRecord* record);
VEKAPI int VekDimGetCharSize(int element, VekDimCharSize* sizes);
VEKAPI int VekDimSetCharSize(int element, const VekDimCharSize* sizes);

VEKAPI int VekCmtGetComment(int element, VekCommentRecord* record);
// Creates a comment element in a segment from a record; returns its element number.
VEKAPI int VekCmtCreateNormal(int segment, const VekCommentRecord* record);
VEKAPI int VekCmtAmendComment(int element, const VekCommentRecord* record);
// Sets the character-size block (four doubles, as at offset 64 of the comment record).
VEKAPI int VekCmtSetCharSize(int element, const double* charSize);

// ---------------------------------------------------------------------------------------------
// Idd: result lists
// ---------------------------------------------------------------------------------------------

// Opens result list `list` for a walk; returns a handle or -1.
VEKAPI int VekIddOpenApIdData(int list, int mode);
VEKAPI int VekIddGetHeadApIdData(int handle, VekIdEntry* entry);
VEKAPI int VekIddGetNextApIdData(int handle, VekIdEntry* entry);
// Empties the list behind the handle.
VEKAPI int VekIddInitApIdData(int handle);
VEKAPI int VekIddCloseApIdData(int handle);
// Empties every result list.
VEKAPI int VekIddClearSysIdData(void);

#ifdef __cplusplus
}

// A double of a comment record at a byte offset (the kind-specific size fields).
inline double* VekCmtField(VekCommentRecord* record, size_t offset)
{
    return reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(record) + offset);
}
#endif
