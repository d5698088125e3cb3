/*
 * Runs a batch from the end button up to the first placement callback. It records the user's
 * drawing, takes settings and files from the dialog, empties the workspace and prepares the
 * drawings, then gives the host the ready function of the flow that the settings select.
 * Preparation replaces the drawing open in the host, so the user's drawing is restored before a
 * flow places anything. Results travel to the flows through the global batch state, not through
 * arguments.
 */
#include "shell/batch_driver.h"

#include <afxwin.h>

#include "dialog/TilomerDlg.h"
#include "geometry/measure.h"
#include "host/VekLib.h"
#include "placement/auto_layout.h"
#include "placement/continuous_place.h"
#include "placement/manual_place.h"
#include "placement/row_place.h"
#include "shell/batch_abort.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"
#include "shell/workspace.h"
#include "shell/workspace_guard.h"

namespace {

// Each origin is read with its own frame current, and the title frame is still current on return.
// g_savedFrame has to be taken before the first switch, or later restores would not bring back the
// user's frame.
void RecordHostDrawing()
{
    g_drawingScale = VekEnvGetScale();
    g_frameScale = VekEnvGetFrameScale();
    g_savedFrame = VekEnvGetCurrentFrame();
    g_hostDrawingPath = VekFilGetCadDrawingPath();
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    g_figureOrigin = ReadFrameOrigin();
    VekEnvSetFrame(VEK_FRAME_TITLE);
    g_titleOrigin = ReadFrameOrigin();
    VekIddClearSysIdData();
}

// Runs the composition dialog with the plug-in's own resources. True after OK, with the
// settings and the paths copied into the batch state.
bool RunCompositionDialog()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    TilomerDlg dialog;
    if (dialog.DoModal() != IDOK) return false;
    g_placementMode = dialog.m_nArrange;
    g_orientation = dialog.m_nDir;
    g_scalePolicy = dialog.m_nScalePolicy;
    g_batchFiles.RemoveAll();
    g_batchFiles.Append(dialog.m_arrFilePaths);
    return true;
}

int BatchSize() { return static_cast<int>(g_batchFiles.GetSize()); }

int HandOver(VekReadyFunc ready)
{
    VekCtlSetReadyFunc(ready, L"");
    return VEK_EXEC_NEXT_READY;
}

int StartRowFlow()
{
    for (int i = 0; i < BatchSize(); ++i) {
        if (!FigureFramePreparation(i)) return AbortBatch();
    }
    if (!RestoreHostDrawing()) return VEK_EXEC_END;
    g_placeIndex = 0;
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    return HandOver(&RowPlaceReady);
}

int StartContinuousFlow()
{
    VekDlgMessageBox(L"현재 선택한 배치 방식은 ULMORA가 활성화되어 있어야 정상 작동됩니다.\n"
                     L"작업을 마칠때까지 다른 동작을 하지 마세요.");
    // Nothing is prepared here: the flow does that at its first point, and only while
    // g_continuousPrepared is false. A flag left true by an earlier batch would make it skip this
    // batch's preparation.
    g_placeIndex = 0;
    g_continuousOffsetY = 0.0;
    g_continuousOffsetX = 0.0;
    g_continuousPrepared = false;
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    return HandOver(&ContinuousPlaceReady);
}

int StartManualFlow()
{
    g_placeIndex = 0;
    // Reading record 0 relies on BatchExecute having refused an empty batch.
    g_currentName = FileNameOfPath(g_drawings[0].path);
    for (int i = 0; i < BatchSize(); ++i) NormaliseRecordBoxes(i);
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    return HandOver(&ManualPlaceReady);
}

int StartAutoLayout()
{
    // The counts outlive a run, so they start again from zero. The layout reserves a band or
    // column only for classes counted here; a drawing of class 3 raises element 2, and class 0 is
    // left out.
    for (int& count : g_paperClassCount) count = 0;
    for (int i = 0; i < BatchSize(); ++i) {
        NormaliseRecordBoxes(i);
        int paperClass = ClassifyPaperSize(i);
        if (paperClass >= 1 && paperClass <= 6) ++g_paperClassCount[paperClass - 1];
    }
    VekEnvSetFrame(g_savedFrame);
    return HandOver(&AutoLayoutReady);
}

int PrepareAndHandOver()
{
    // Policy 2 uses figure frame preparation and has its own two flows; policies 0 and 1 share
    // origin normalisation.
    if (g_scalePolicy == 2) return g_placementMode == 0 ? StartRowFlow() : StartContinuousFlow();
    for (int i = 0; i < BatchSize(); ++i) {
        if (!OriginNormalisation(i)) return AbortBatch();
    }
    if (!RestoreHostDrawing()) return VEK_EXEC_END;
    return g_placementMode == 0 ? StartManualFlow() : StartAutoLayout();
}

} // namespace

int BatchExecute(int eventType, void*)
{
    if (eventType != VEK_EVENT_END) return VEK_EXEC_KEEP;
    // The user's drawing is later opened again from its file, which would lose unsaved changes.
    if (VekFilIsModified()) {
        VekDlgMessageBox(L"현재 도면은 저장되어있지 않습니다. \n저장하시거나 새창을 띄우신 후에 작업하십시요!");
        return VEK_EXEC_END;
    }
    RecordHostDrawing();
    // A refusal over the workspace leaves the user's drawing with its own frame current.
    if (!HostDrawingOutsideWorkspace()) {
        VekEnvSetFrame(g_savedFrame);
        return VEK_EXEC_END;
    }
    if (!RunCompositionDialog()) return VEK_EXEC_KEEP;
    if (BatchSize() > kMaxBatchDrawings) {
        VekDlgMessageBox(L"선택한 도면수량이 한계초과(갯수 < 999)입니다.");
        return VEK_EXEC_END;
    }
    // Has to come before the workspace is deleted below, which would take chosen files lying in it
    // along.
    if (!BatchOutsideWorkspace()) {
        VekEnvSetFrame(g_savedFrame);
        return VEK_EXEC_END;
    }
    g_tempFolder = GetTempFolder();
    DeleteFolderTree(g_tempFolder);
    CreateFolderPath(g_tempFolder);
    if (BatchSize() == 0) {
        VekDlgMessageBox(L"도면을 선택하셔야 합니다.");
        return VEK_EXEC_END;
    }
    return PrepareAndHandOver();
}
