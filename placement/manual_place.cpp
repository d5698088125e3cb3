/*
 * Places the batch's drawings one at a time, each at a point the user picks. The ready function
 * sets up the point events and the echo and registers the execute function, which then handles
 * mouse motions and picks alike. Both draw the current drawing's two boxes at the cursor, but only
 * a pick inserts the drawing and advances g_placeIndex. The index and the records must be set
 * before the flow starts.
 */
#include "placement/manual_place.h"

#include "geometry/insert.h"
#include "host/VekLib.h"
#include "placement/flow_support.h"
#include "shell/batch_state.h"
#include "shell/workspace.h"

namespace {

constexpr int kFigureBoxStyle = 1;
constexpr int kTitleBoxStyle = 5;

// The four sides of a box placed at q: bottom, right, top, left.
void DrawBoxPreview(Point q, const Box& box, int style)
{
    // Box bounds are offsets from the placing point: with q at (100, 50), xmin -10 and ymin 5 put
    // this corner at (90, 55).
    const Point lowerLeft = {q.x + box.xmin, q.y + box.ymin};
    const Point lowerRight = {q.x + box.xmax, q.y + box.ymin};
    const Point upperRight = {q.x + box.xmax, q.y + box.ymax};
    const Point upperLeft = {q.x + box.xmin, q.y + box.ymax};
    DrawPreviewLine(lowerLeft, lowerRight, style);
    DrawPreviewLine(lowerRight, upperRight, style);
    DrawPreviewLine(upperRight, upperLeft, style);
    DrawPreviewLine(upperLeft, lowerLeft, style);
}

} // namespace

int ManualPlaceReady(int argc, const double* argv)
{
    const Point p = ReadyDefaultPoint(argc, argv);
    VekEvtSetEventMask(VEK_MASK_END_AND_POINT);
    SetRubberBandEcho(p);
    CString prompt;
    prompt.Format(L"배치원점지시[%s]", (LPCWSTR)g_currentName);
    VekMsgPutMessage(prompt);
    VekCtlSetExecuteFunc(&ManualPlaceExecute, L"%f %f", p.x, p.y);
    return 0;
}

int ManualPlaceExecute(int, void*)
{
    Point q;
    if (VekEvtGetPoint(&q) != 0) return VEK_EXEC_KEEP;
    const int count = static_cast<int>(g_batchFiles.GetSize());
    if (g_placeIndex >= count) return VEK_EXEC_KEEP;
    const bool motion = VekEvtIsMouseMotion() != 0;

    const DrawingRecord& record = g_drawings[g_placeIndex];
    DrawBoxPreview(q, record.figureBox, kFigureBoxStyle);
    DrawBoxPreview(q, record.titleBox, kTitleBoxStyle);
    if (motion) return VEK_EXEC_KEEP;

    // A drawing that cannot be inserted has been reported and left nothing behind: it counts as
    // placed, and the flow goes on with the next one.
    if (g_scalePolicy == 0)
        InsertFittedToTitle(g_placeIndex, q);
    else
        InsertAtFigureSize(g_placeIndex, q);
    ++g_placeIndex;

    if (g_placeIndex == count) {
        VekEnvSetFrame(g_savedFrame);
        DeleteFolderTree(CString(g_tempFolder));
        return VEK_EXEC_END;
    }
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    // ManualPlaceReady shows this name in its prompt, so it has to follow the index.
    g_currentName = FileNameOfPath(g_drawings[g_placeIndex].path);
    return VEK_EXEC_KEEP;
}
