// Host functions not built yet: each fails until its real version replaces it here.
#include "host/VekLib.h"

extern "C" {

// The int functions here return -1 without reading their arguments or touching the open drawing;
// the casts to void only keep the compiler from warning about unused parameters. A C name can be
// defined once in a program, so a stub and its real definition cannot be linked together.
VEKAPI int VekEnvSetFrame(int frame)
{
    (void)frame; return -1;
}

// Frames are numbered from 1 in the model, so -1 cannot be mistaken for one, but it must not reach
// code that indexes by frame - 1.
VEKAPI int VekEnvGetCurrentFrame(void)
{
    return -1;
}

// The point is left unwritten, so a caller that skips the result check goes on with whatever it
// held before.
VEKAPI int VekEnvGetOriginPosition(VekPoint* origin)
{
    (void)origin; return -1;
}

VEKAPI int VekEnvMoveOriginPosition(VekPoint origin)
{
    (void)origin; return -1;
}

VEKAPI int VekEnvMoveDisplayPosition(VekPoint offset)
{
    (void)offset; return -1;
}

// A double result has no room for a failure code, so 0.0 stands for it. A caller that divides by
// the scale has to test for 0 first, or it gets an infinity or NaN.
VEKAPI double VekEnvGetScale(void)
{
    return 0.0;
}

VEKAPI int VekEnvSetScale(double scale)
{
    (void)scale; return -1;
}

VEKAPI double VekEnvGetFrameScale(void)
{
    return 0.0;
}

VEKAPI int VekEnvGetPaperSize(double* width, double* height)
{
    (void)width; (void)height; return -1;
}

VEKAPI int VekFilLoadCadDrawing(const wchar_t* path, int flag)
{
    (void)path; (void)flag; return -1;
}

// Nothing is written to disk, so after -1 a file already at the path is as it was.
VEKAPI int VekFilSaveCadDrawing(const wchar_t* path, int flag)
{
    (void)path; (void)flag; return -1;
}

VEKAPI int VekFilSaveCadDrawingVersion(const wchar_t* path, int flag, int version)
{
    (void)path; (void)flag; (void)version; return -1;
}

VEKAPI int VekFilSaveCadDrawingAsTmpFile(const wchar_t* path)
{
    (void)path; return -1;
}

VEKAPI int VekFilInitCadDrawing(void)
{
    return -1;
}

// -1 is not zero, so a caller that tests the result as a plain truth value reads failure as
// "modified". Only a test for a negative value tells the two apart.
VEKAPI int VekFilIsModified(void)
{
    return -1;
}

// The literal has static storage: the pointer stays valid for the whole run, and the caller must
// not free it.
VEKAPI const wchar_t* VekFilGetCadDrawingPath(void)
{
    return L"";
}

VEKAPI int VekFilInsertCadDrawing2(const wchar_t* path, VekPoint point, double angle, int list, int flag)
{
    (void)path; (void)point; (void)angle; (void)list; (void)flag; return -1;
}

VEKAPI int VekFilFitZoom2(double x1, double y1, double x2, double y2)
{
    (void)x1; (void)y1; (void)x2; (void)y2; return -1;
}

// The filter is not called and the result list keeps its earlier entries, so after -1 the list
// does not describe this search.
VEKAPI int VekSgmSearchSegment(int mode, VekFilterFunc filter, int list)
{
    (void)mode; (void)filter; (void)list; return -1;
}

VEKAPI int VekSgmSearchSegment2(int mode, VekFilterFunc filter, int list)
{
    (void)mode; (void)filter; (void)list; return -1;
}

VEKAPI int VekSgmGetType(int segment)
{
    (void)segment; return -1;
}

// Here too -1 counts as true in a plain condition, so the result has to be compared, not just
// tested.
VEKAPI int VekSgmHasAttribute(int segment, int attribute)
{
    (void)segment; (void)attribute; return -1;
}

VEKAPI int VekSgmGetHeadElementId(int segment)
{
    (void)segment; return -1;
}

// A signed loop up to -1 runs no times, but the same value converted to size_t becomes enormous;
// check it before sizing anything by it.
VEKAPI int VekSgmGetElementCount(int segment)
{
    (void)segment; return -1;
}

VEKAPI int VekSgmCreateSegment(int type, int flag)
{
    (void)type; (void)flag; return -1;
}

VEKAPI int VekSgmDeleteSegment(int segment)
{
    (void)segment; return -1;
}

// Neither the segments nor the list out change, so entries left in out by an earlier call are
// still there.
VEKAPI int VekSgmEditSegment2(int list, VekPoint base, VekPoint target, double angle, double factor, int flag, int out)
{
    (void)list; (void)base; (void)target; (void)angle; (void)factor; (void)flag; (void)out; return -1;
}

VEKAPI int VekSgmMoveFrame(int list, int flag, int count, int out)
{
    (void)list; (void)flag; (void)count; (void)out; return -1;
}

VEKAPI int VekElmGetType(int element)
{
    (void)element; return -1;
}

VEKAPI int VekElmGetNextElementId(int element)
{
    (void)element; return -1;
}

VEKAPI int VekFigGetFigure2(const int32_t ref[2], VekPrimitive* records, int capacity)
{
    (void)ref; (void)records; (void)capacity; return -1;
}

VEKAPI int VekFigCreateFigure(int segment, const VekPrimitive* figure)
{
    (void)segment; (void)figure; return -1;
}

VEKAPI int VekFigSetLineType2(int element, const VekStyleRecord* style)
{
    (void)element; (void)style; return -1;
}

VEKAPI int VekAriOnchkArc(const VekPrimitive* arc, const VekPoint* point)
{
    (void)arc; (void)point; return -1;
}

VEKAPI int VekDimGetDimension(int element, VekDimensionRecord* record)
{
    (void)element; (void)record; return -1;
}

VEKAPI int VekDimGetMeasure(int element, double* measure)
{
    (void)element; (void)measure; return -1;
}

VEKAPI int VekDimSetMeasure(int element, int mode, double measure)
{
    (void)element; (void)mode; (void)measure; return -1;
}

VEKAPI int VekDimGetArrow(int element, int arrow, VekArrowRecord* record)
{
    (void)element; (void)arrow; (void)record; return -1;
}

VEKAPI int VekDimSetArrow(int element, int arrow, const VekArrowRecord* record)
{
    (void)element; (void)arrow; (void)record; return -1;
}

VEKAPI int VekDimGetCharSize(int element, VekDimCharSize* sizes)
{
    (void)element; (void)sizes; return -1;
}

VEKAPI int VekDimSetCharSize(int element, const VekDimCharSize* sizes)
{
    (void)element; (void)sizes; return -1;
}

VEKAPI int VekCmtGetComment(int element, VekCommentRecord* record)
{
    (void)element; (void)record; return -1;
}

VEKAPI int VekCmtCreateNormal(int segment, const VekCommentRecord* record)
{
    (void)segment; (void)record; return -1;
}

VEKAPI int VekCmtAmendComment(int element, const VekCommentRecord* record)
{
    (void)element; (void)record; return -1;
}

VEKAPI int VekCmtSetCharSize(int element, const double* charSize)
{
    (void)element; (void)charSize; return -1;
}

// The -1 stands where a handle would be, and the stubs below refuse any handle, so a walk ends
// before its first entry.
VEKAPI int VekIddOpenApIdData(int list, int mode)
{
    (void)list; (void)mode; return -1;
}

VEKAPI int VekIddGetHeadApIdData(int handle, VekIdEntry* entry)
{
    (void)handle; (void)entry; return -1;
}

VEKAPI int VekIddGetNextApIdData(int handle, VekIdEntry* entry)
{
    (void)handle; (void)entry; return -1;
}

VEKAPI int VekIddInitApIdData(int handle)
{
    (void)handle; return -1;
}

VEKAPI int VekIddCloseApIdData(int handle)
{
    (void)handle; return -1;
}

VEKAPI int VekIddClearSysIdData(void)
{
    return -1;
}

}
