#include "shell/preparation.h"

#include <windows.h>

#include <cmath>

#include "geometry/measure.h"
#include "geometry/rescale.h"
#include "geometry/result_list.h"
#include "host/VekLib.h"
#include "shell/batch_state.h"
#include "shell/copy_names.h"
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

// Rescales the annotations of a result list by 1 / scale. Dimensions are left to the insertion,
// which rescales every dimension it inserts: those of the title block too.
bool RescaleListedComments(int list, double scale)
{
    int handle = VekIddOpenApIdData(list, 1);
    VekIdEntry entry;
    bool ok = true;
    for (int found = VekIddGetHeadApIdData(handle, &entry); ok && found != VEK_FAILURE;
         found = VekIddGetNextApIdData(handle, &entry)) {
        if (VekSgmGetType(entry.segment) == VEK_SEGMENT_COMMENT) ok = RescaleComment(entry.segment, 1.0 / scale);
    }
    VekIddInitApIdData(handle);
    VekIddCloseApIdData(handle);
    return ok;
}

} // namespace

bool FigureFramePreparation(int index)
{
    if (index == 0) ForgetWorkspaceNames();
    if (!LoadBatchDrawing(index)) return false;
    DrawingRecord& record = g_drawings[index];

    VekEnvSetFrame(VEK_FRAME_FIGURE);
    Point figureOrigin = ReadFrameOrigin();
    ClearResultList(kFigureContentList);
    if (VekSgmSearchSegment(0, &AcceptAnyElement, kFigureContentList) == VEK_OK && !IsAtZero(figureOrigin))
        ShiftFrameContent(figureOrigin, kFigureContentList, kFigureShiftMode);

    double scale = VekEnvGetScale();
    record.scale = scale;
    if (scale != 1.0) {
        ClearResultList(kAnnotationList);
        if (VekSgmSearchSegment(0, &AcceptAnyElement, kAnnotationList) == VEK_OK &&
            !RescaleListedComments(kAnnotationList, scale))
            return false;
    }

    VekEnvSetFrame(VEK_FRAME_TITLE);
    Point titleOrigin = ReadFrameOrigin();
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
    if (scale != 1.0 && !RescaleListedComments(kMovedTitleList, scale)) return false;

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
    if (index == 0) ForgetWorkspaceNames();
    if (!LoadBatchDrawing(index)) return false;

    VekEnvSetFrame(VEK_FRAME_FIGURE);
    Point figureOrigin = ReadFrameOrigin();
    if (!IsAtZero(figureOrigin) && VekSgmSearchSegment(0, &AcceptAnyElement, kFigureContentList) == VEK_OK)
        ShiftFrameContent(figureOrigin, kFigureContentList, kFigureShiftMode);

    VekEnvSetFrame(VEK_FRAME_TITLE);
    Point titleOrigin = ReadFrameOrigin();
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
        CString copy = ConvertedCopyPath(index);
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
    // The pass may have normalised the user's own file when it was in the batch: the insertions
    // must read the origins the host holds now, not those recorded before the pass.
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    VekEnvSetScale(g_drawingScale);
    g_figureOrigin = ReadFrameOrigin();
    VekEnvSetFrame(VEK_FRAME_TITLE);
    g_frameScale = VekEnvGetFrameScale();
    g_titleOrigin = ReadFrameOrigin();
    return true;
}
