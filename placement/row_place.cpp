#include "placement/row_place.h"

#include "geometry/insert.h"
#include "geometry/measure.h"
#include "host/VekLib.h"
#include "placement/flow_support.h"
#include "shell/batch_state.h"

namespace {

constexpr int kRowPreviewStyle = 2;

// A typed spacing replaces the row spacing; any other text, or a number too large to hold, is
// refused with a message.
void TakeTypedSpacing()
{
    const wchar_t* typed = VekEvtGetKeyinString();
    CString text;
    text.Format(L"%s", typed ? typed : L"");
    if (!ReadTypedNumber(text, g_rowSpacing)) VekDlgMessageBox(L"적합한 숫자를 입력하세요(1).");
}

} // namespace

int RowPlaceReady(int argc, const double* argv)
{
    const Point p = ReadyDefaultPoint(argc, argv);
    VekEvtSetEventMask(VEK_MASK_END_POINT_KEYIN);
    SetRubberBandEcho(p);
    VekMsgPutMessage(L"배치 시작점 지시, 사이간격입력 :");
    VekCtlSetExecuteFunc(&RowPlaceExecute, L"%f %f", p.x, p.y);
    return 0;
}

int RowPlaceExecute(int eventType, void*)
{
    Point q;
    if (VekEvtGetPoint(&q) != 0) {
        if (eventType == VEK_EVENT_KEYIN) TakeTypedSpacing();
        return VEK_EXEC_KEEP;
    }
    const int count = static_cast<int>(g_batchFiles.GetSize());
    if (g_placeIndex >= count) return VEK_EXEC_KEEP;
    const bool motion = VekEvtIsMouseMotion() != 0;

    // The figure box's outline, the spacing to the right of the cursor.
    const Box box = PlacedFigureBox(g_drawings[g_placeIndex]);
    const double d = g_rowSpacing;
    const double w = box.xmax - box.xmin;
    const double h = box.ymax - box.ymin;
    const Point lowerLeft = {q.x + d, q.y};
    const Point lowerRight = {q.x + d + w, q.y};
    const Point upperRight = {q.x + d + w, q.y + h};
    const Point upperLeft = {q.x + d, q.y + h};
    DrawPreviewLine(lowerLeft, lowerRight, kRowPreviewStyle);
    DrawPreviewLine(lowerRight, upperRight, kRowPreviewStyle);
    DrawPreviewLine(upperRight, upperLeft, kRowPreviewStyle);
    DrawPreviewLine(upperLeft, lowerLeft, kRowPreviewStyle);
    if (motion) return VEK_EXEC_KEEP;

    // A drawing that cannot be inserted has been reported and left nothing behind: it counts as
    // placed, and the next point goes on with the next drawing.
    InsertRowDrawing(q);
    ++g_placeIndex;
    if (g_placeIndex == count) {
        VekEnvSetFrame(g_savedFrame);
        return VEK_EXEC_END;
    }
    return VEK_EXEC_KEEP;
}
