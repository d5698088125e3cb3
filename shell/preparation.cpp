#include "shell/preparation.h"

#include <windows.h>

#include <cmath>

#include "geometry/measure.h"
#include "geometry/rescale.h"
#include "geometry/result_list.h"
#include "host/VekLib.h"
#include "shell/batch_state.h"
#include "shell/message_pump.h"
#include "shell/workspace.h"

namespace {

// Result lists of the passes: content of the figure frame and of the title frame for the shift,
// the modes handed to the shift, the figure frame's annotations, what was moved out of the title.
constexpr int kFigureContentList = 8;
constexpr int kFigureShiftMode = 9;
constexpr int kTitleContentList = 6;
constexpr int kTitleShiftMode = 7;
constexpr int kAnnotationList = 3;
constexpr int kMovedTitleList = 5;

bool IsAtZero(const Point& origin)
{
    return std::fabs(origin.x) < 0.000001 && std::fabs(origin.y) < 0.000001;
}

Point ReadOrigin()
{
    Point origin = {0.0, 0.0};
    if (VekEnvGetOriginPosition(&origin) == VEK_FAILURE) origin = {0.0, 0.0};
    return origin;
}

// Moves the current frame's content by its origin and sets that origin to (0, 0), so that the
// content keeps its place on paper. This is done for the title frame too: moving its content
// while it keeps its origin would move the title block on paper, once more on every run over
// a source that is saved back.
void ShiftFrameContent(const Point& origin, int contentList, int mode)
{
    VekSgmEditSegment2(contentList, Point{0.0, 0.0}, origin, 0.0, 1.0, 1, mode);
    VekEnvMoveOriginPosition(Point{0.0, 0.0});
    VekEnvMoveDisplayPosition(Point{origin.x * -1.0, origin.y * -1.0});
}

void ClosingPause()
{
    VekFilInitCadDrawing();
    PumpPendingMessages();
    Sleep(3);
}

bool LoadBatchDrawing(int index)
{
    if (VekFilLoadCadDrawing(g_batchFiles[index], 0) == VEK_FAILURE) {
        VekMsgPutErrorMessage(L"도면을 표시할수 없습니다.");
        return false;
    }
    return true;
}

// The host's "ulcad" type: the last non-empty piece of the path after a dot.
bool IsUlcadPath(const CString& path)
{
    CStringArray pieces;
    int count = SplitString(L".", path, pieces);
    return count > 0 && pieces[count - 1].CompareNoCase(L"ulcad") == 0;
}

CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind(L'\\') + 1); }

bool SamePath(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

bool ExistsOnDisk(const CString& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// The workspace copy's path for batch drawing `index`: the workspace followed by the drawing's
// file name, with numbers put before the name's extension until `taken` lets the name go:
// a.pls, a1.pls, a12.pls, a123.pls. A name without an extension gets the numbers at its end.
template <class Taken>
CString FreeCopyPath(int index, Taken taken)
{
    CString path = JoinStrings(g_tempFolder, FileNameOf(g_batchFiles[index]));
    int nameStart = g_tempFolder.GetLength();
    for (int n = 1; taken(path); ++n) {
        int dot = path.ReverseFind(L'.');
        if (dot < nameStart) dot = path.GetLength();
        CString number;
        number.Format(L"%d", n);
        path.Insert(dot, number);
    }
    return path;
}

// A figure-frame copy's path. The pass runs over the whole batch in order, again on every start
// point of the continuous flow, so a name is taken by the copies of the drawings before this
// one in the pass, and by any file in the workspace except this drawing's own copy of an
// earlier run. A re-run therefore finds the same names and overwrites its own copies.
CString FigureCopyPath(int index)
{
    return FreeCopyPath(index, [index](const CString& path) {
        for (int j = 0; j < index; ++j) {
            if (SamePath(g_drawings[j].path, path)) return true;
        }
        return ExistsOnDisk(path) && !SamePath(g_drawings[index].path, path);
    });
}

// Rescales the annotations (and dimensions when `withDimensions`) of a result list by 1 / scale.
bool RescaleListedSegments(int list, double scale, bool withDimensions)
{
    int handle = VekIddOpenApIdData(list, 1);
    VekIdEntry entry;
    bool ok = true;
    for (int found = VekIddGetHeadApIdData(handle, &entry); ok && found != VEK_FAILURE;
         found = VekIddGetNextApIdData(handle, &entry)) {
        int type = VekSgmGetType(entry.segment);
        if (type == VEK_SEGMENT_COMMENT) ok = RescaleComment(entry.segment, 1.0 / scale);
        else if (type == VEK_SEGMENT_DIMENSION && withDimensions)
            ok = RescaleDimensions(entry.segment, 1.0 / scale);
    }
    VekIddInitApIdData(handle);
    VekIddCloseApIdData(handle);
    return ok;
}

} // namespace

bool FigureFramePreparation(int index)
{
    if (!LoadBatchDrawing(index)) return false;
    DrawingRecord& record = g_drawings[index];

    VekEnvSetFrame(VEK_FRAME_FIGURE);
    Point figureOrigin = ReadOrigin();
    ClearResultList(kFigureContentList);
    if (VekSgmSearchSegment(0, &AcceptAnyElement, kFigureContentList) == VEK_OK && !IsAtZero(figureOrigin))
        ShiftFrameContent(figureOrigin, kFigureContentList, kFigureShiftMode);

    double scale = VekEnvGetScale();
    record.scale = scale;
    if (scale != 1.0) {
        ClearResultList(kAnnotationList);
        if (VekSgmSearchSegment(0, &AcceptAnyElement, kAnnotationList) == VEK_OK &&
            !RescaleListedSegments(kAnnotationList, scale, false))
            return false;
    }

    VekEnvSetFrame(VEK_FRAME_TITLE);
    Point titleOrigin = ReadOrigin();
    int titleList = kTitleContentList;
    ClearResultList(kTitleContentList);
    if (VekSgmSearchSegment(0, &AcceptAnyElement, kTitleContentList) == VEK_OK && !IsAtZero(titleOrigin)) {
        ShiftFrameContent(titleOrigin, kTitleContentList, kTitleShiftMode);
        titleList = kTitleShiftMode;
    }
    VekSgmMoveFrame(titleList, 1, 9999, kMovedTitleList);
    // The moved content now lies in the figure frame. A text of several lines is rebuilt there as
    // new segments in the current frame, so that frame must be current while it is rescaled.
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    if (scale != 1.0 && !RescaleListedSegments(kMovedTitleList, scale, true)) return false;

    MeasureFrameBox(index, VEK_FRAME_FIGURE);

    CString copy = FigureCopyPath(index);
    record.path = copy;
    if (IsUlcadPath(copy)) {
        if (VekFilSaveCadDrawing(copy, 0) == VEK_FAILURE) {
            VekDlgMessageBox(L"OverWrite Error.(1)");
            return false;
        }
    } else if (VekFilSaveCadDrawingVersion(copy, 0, 2) == VEK_FAILURE) {
        VekDlgMessageBox(L"OverWrite Error.(2)");
        return false;
    }
    ClosingPause();
    return true;
}

bool OriginNormalisation(int index)
{
    if (!LoadBatchDrawing(index)) return false;

    VekEnvSetFrame(VEK_FRAME_FIGURE);
    Point figureOrigin = ReadOrigin();
    if (!IsAtZero(figureOrigin) && VekSgmSearchSegment(0, &AcceptAnyElement, kFigureContentList) == VEK_OK)
        ShiftFrameContent(figureOrigin, kFigureContentList, kFigureShiftMode);

    VekEnvSetFrame(VEK_FRAME_TITLE);
    Point titleOrigin = ReadOrigin();
    if (!IsAtZero(titleOrigin) && VekSgmSearchSegment(0, &AcceptAnyElement, kTitleContentList) == VEK_OK)
        ShiftFrameContent(titleOrigin, kTitleContentList, kTitleShiftMode);

    const CString source = g_batchFiles[index];
    int saved = IsUlcadPath(source) ? VekFilSaveCadDrawing(source, 0) : VekFilSaveCadDrawingVersion(source, 0, 2);
    if (saved == VEK_FAILURE) {
        VekDlgMessageBox(L"OverWrite Error.");
        return false;
    }

    VekEnvSetFrame(VEK_FRAME_FIGURE);
    VekEnvSetFrame(VEK_FRAME_TITLE);
    MeasureDrawing(index);

    const DrawingRecord& record = g_drawings[index];
    if (record.scale != g_drawingScale || record.frameScale != g_frameScale) {
        FreezeDimensionMeasures();
        CString copy = FreeCopyPath(index, &ExistsOnDisk);
        if (VekFilSaveCadDrawingAsTmpFile(copy) == VEK_FAILURE) {
            VekMsgPutErrorMessage(L"도면을 정보를 저장하는데 실패하였습니다.");
            return false;
        }
        g_batchFiles[index] = copy;
    }
    ClosingPause();
    return true;
}

bool RestoreHostDrawing()
{
    if (!g_hostDrawingPath.IsEmpty() && VekFilLoadCadDrawing(g_hostDrawingPath, 0) == VEK_FAILURE) {
        VekMsgPutErrorMessage(L"도면을 표시할수 없습니다.");
        return false;
    }
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    VekEnvSetScale(g_drawingScale);
    VekEnvSetFrame(VEK_FRAME_TITLE);
    g_frameScale = VekEnvGetFrameScale();
    return true;
}
