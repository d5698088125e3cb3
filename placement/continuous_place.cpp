#include "placement/continuous_place.h"

#include "geometry/insert.h"
#include "host/VekLib.h"
#include "placement/flow_support.h"
#include "shell/batch_abort.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"

namespace {

bool IsCommandWord(const CString& text)
{
    // "채ㅜ" is what the keys C, O, N give in the Korean input mode.
    return text.CompareNoCase(L"CON") == 0 || text.CompareNoCase(L"채ㅜ") == 0;
}

// Inserts the next drawing from the start point. A drawing that cannot be inserted has been
// reported and left nothing behind, and the offsets stay as they were: it counts as placed, and
// the flow goes on with the next one.
int PlaceNextDrawing(Point start)
{
    InsertContinuousDrawing(start);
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
    if (g_continuousPrepared) return PlaceNextDrawing(start);
    const int count = static_cast<int>(g_batchFiles.GetSize());
    for (int i = 0; i < count; ++i)
        if (!FigureFramePreparation(i)) return AbortBatch();
    if (!RestoreHostDrawing()) return VEK_EXEC_END;
    g_continuousPrepared = true;
    return PlaceNextDrawing(start);
}

int TakeTypedText()
{
    const wchar_t* typed = VekEvtGetKeyinString();
    CString text;
    text.Format(L"%s", typed ? typed : L"");
    if (ReadTypedNumber(text, g_continuousSpacing)) return VEK_EXEC_KEEP;
    if (IsCommandWord(text)) {
        if (!g_continuousPrepared) return VEK_EXEC_KEEP;
        return PlaceNextDrawing(g_continuousStart);
    }
    VekDlgMessageBox(L"적합한 숫자를 입력하세요(2).");
    return VEK_EXEC_KEEP;
}

} // namespace

int ContinuousPlaceReady(int argc, const double* argv)
{
    const Point p = ReadyDefaultPoint(argc, argv);
    if (g_placeIndex >= 1 && g_placeIndex < static_cast<int>(g_batchFiles.GetSize())) SendKeystrokes(L"CON");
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
