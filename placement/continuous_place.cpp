#include "placement/continuous_place.h"

#include "geometry/insert.h"
#include "host/VekLib.h"
#include "placement/flow_support.h"
#include "shell/batch_abort.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"

namespace {

// Whether this batch's start point has prepared the drawings. Until then the records, the
// workspace copies and g_continuousStart belong to an earlier batch, so the command word must
// not insert anything. Cleared when the driver hands a new batch over (g_placeIndex is 0).
bool s_batchPrepared = false;

// Whether the last insertion failed. The drawing stays the next one, and the ready function
// types no command word for it, which would only fail again and again: the flow waits for the
// user (a typed command word tries it again, a new point starts from there, the end button
// ends the command).
bool s_insertionFailed = false;

bool IsCommandWord(const CString& text)
{
    // "채ㅜ" is what the keys C, O, N give in the Korean input mode.
    return text.CompareNoCase(L"CON") == 0 || text.CompareNoCase(L"채ㅜ") == 0;
}

int PlaceNextDrawing(Point start)
{
    s_insertionFailed = !InsertContinuousDrawing(start);
    if (s_insertionFailed) return VEK_EXEC_KEEP;
    ++g_placeIndex;
    if (g_placeIndex >= static_cast<int>(g_batchFiles.GetSize())) {
        VekEnvSetFrame(g_savedFrame);
        return VEK_EXEC_END;
    }
    return VEK_EXEC_KEEP;
}

// A point: the first one prepares every drawing of the batch; each one places the next drawing
// from there, after the running offset. A later point does not prepare again: that would load the
// user's drawing again from its file and drop every drawing placed so far.
int StartFromPoint(Point start)
{
    g_continuousStart = start;
    if (s_batchPrepared) return PlaceNextDrawing(start);
    const int count = static_cast<int>(g_batchFiles.GetSize());
    for (int i = 0; i < count; ++i)
        if (!FigureFramePreparation(i)) return AbortBatch();
    if (!RestoreHostDrawing()) return VEK_EXEC_END;
    s_batchPrepared = true;
    return PlaceNextDrawing(start);
}

int TakeTypedText()
{
    const wchar_t* typed = VekEvtGetKeyinString();
    CString text;
    text.Format(L"%s", typed ? typed : L"");
    if (ReadTypedNumber(text, g_continuousSpacing)) return VEK_EXEC_KEEP;
    if (IsCommandWord(text)) {
        if (!s_batchPrepared) return VEK_EXEC_KEEP;
        return PlaceNextDrawing(g_continuousStart);
    }
    VekDlgMessageBox(L"적합한 숫자를 입력하세요(2).");
    return VEK_EXEC_KEEP;
}

} // namespace

int ContinuousPlaceReady(int argc, const double* argv)
{
    const Point p = ReadyDefaultPoint(argc, argv);
    if (g_placeIndex == 0) s_batchPrepared = false;
    if (!s_insertionFailed && g_placeIndex >= 1 && g_placeIndex < static_cast<int>(g_batchFiles.GetSize()))
        SendKeystrokes(L"CON");
    VekEvtSetEventMask(VEK_MASK_END_POINT_KEYIN);
    VekMsgPutMessage(L"배치 시작점 지시, 사이간격입력 :");
    VekCtlSetExecuteFunc(&ContinuousPlaceExecute, L"%f %f", p.x, p.y);
    return 0;
}

int ContinuousPlaceExecute(int eventType, void*)
{
    Point q;
    if (VekEvtGetPoint(&q) == 0) return StartFromPoint(q);
    if (eventType == VEK_EVENT_KEYIN) return TakeTypedText();
    if (eventType == VEK_EVENT_END) return VEK_EXEC_END;
    return VEK_EXEC_KEEP;
}
