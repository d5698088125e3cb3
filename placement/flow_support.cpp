/*
 * Gives the placement flows their common host calls and input checks. A flow's ready function
 * takes its default point from here, and its execute function can draw previews and read typed
 * spacings through these helpers, which keep no state between calls.
 */
#include "placement/flow_support.h"

#include <cmath>
#include <cstdlib>

Point ReadyDefaultPoint(int argc, const double* argv)
{
    if (argc < 2 || argv == nullptr) return Point{0.0, 0.0};
    return Point{argv[0], argv[1]};
}

void SetRubberBandEcho(Point anchor)
{
    VekEchoRecord echo = {};
    echo.kind = VEK_ECHO_RUBBER_BAND;
    echo.x = anchor.x;
    echo.y = anchor.y;
    VekEvtSetEcho(&echo);
}

void DrawPreviewLine(Point from, Point to, int style)
{
    const int segment = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
    VekPrimitive line = {};
    line.type = VEK_PRIMITIVE_LINE;
    line.d[0] = from.x;
    line.d[1] = from.y;
    line.d[2] = to.x;
    line.d[3] = to.y;
    const int figure = VekFigCreateFigure(segment, &line);
    VekStyleRecord lineStyle = {};
    lineStyle.style = style;
    lineStyle.value = 0;
    VekFigSetLineType2(figure, &lineStyle);
}

bool IsTypedNumber(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t ch = text[i];
        if ((ch < L'0' || ch > L'9') && ch != L'.') return false;
    }
    return true;
}

bool ReadTypedNumber(const CString& text, double& value)
{
    if (!IsTypedNumber(text)) return false;
    // Empty text reads as 0, and 1.2.3 reads as 1.2, since _wtof stops at the second point.
    const double read = _wtof(text);
    if (!std::isfinite(read)) return false;
    // Written only on success, so a refused entry leaves the caller's number as it was.
    value = read;
    return true;
}
