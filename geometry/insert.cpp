#include "geometry/insert.h"

#include <windows.h>

#include <vector>

#include "geometry/measure.h"
#include "geometry/rescale.h"
#include "geometry/result_list.h"
#include "shell/message_pump.h"

namespace {

constexpr int kFigureList = 0;
constexpr int kTitleList = 2;
constexpr int kPolicy2List = 3;
constexpr int kFigureEditMode = 1;
constexpr int kTitleEditMode = 3;

// A result list opened for a walk, initialised and closed when it goes out of scope.
class OpenList {
public:
    explicit OpenList(int list) : handle_(VekIddOpenApIdData(list, 1)) {}
    ~OpenList()
    {
        VekIddInitApIdData(handle_);
        VekIddCloseApIdData(handle_);
    }
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;

    bool Head(VekIdEntry& entry) { return VekIddGetHeadApIdData(handle_, &entry) != VEK_FAILURE; }
    bool Next(VekIdEntry& entry) { return VekIddGetNextApIdData(handle_, &entry) != VEK_FAILURE; }

private:
    int handle_;
};

// The segments that one insertion has put into the drawing so far. A step that fails after the
// host's insert takes them out again, so that a drawing is placed whole or not at all.
using Inserted = std::vector<int>;

// Adds the segments of an open result list, filled by an insert, to `inserted`. True when the
// list holds any.
bool TakeListed(OpenList& open, Inserted& inserted)
{
    VekIdEntry entry;
    const size_t before = inserted.size();
    for (bool found = open.Head(entry); found; found = open.Next(entry)) inserted.push_back(entry.segment);
    return inserted.size() > before;
}

void TakeOut(const Inserted& inserted)
{
    for (int segment : inserted) VekSgmDeleteSegment(segment);
}

// Scales the segments of a result list, just filled by an insert, about `base`, when the list
// holds any; they are added to `inserted`. False when the host refuses.
bool ScaleListed(int list, Point base, double factor, int mode, Inserted& inserted)
{
    OpenList open(list);
    if (!TakeListed(open, inserted)) return true;
    return VekSgmEditSegment2(list, base, base, 0.0, factor, 1, mode) != VEK_FAILURE;
}

// Shows the failure and takes out what the insertion had put in.
bool Fail(const Inserted& inserted, const wchar_t* message)
{
    VekMsgPutErrorMessage(message);
    TakeOut(inserted);
    return false;
}

// Inserts the figure frame at pos + figure origin, then the title frame where the current
// drawing's title frame puts the same paper position, each scaled by its factor.
bool InsertFrameByFrame(int index, Point pos, double figureFactor, double titleFactor)
{
    const DrawingRecord& rec = g_drawings[index];
    const CString& path = g_batchFiles[index];

    Inserted inserted;
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    const Point p = {rec.figureOrigin.x + pos.x, rec.figureOrigin.y + pos.y};
    if (VekFilInsertCadDrawing2(path, p, 0.0, kFigureList, 0) == VEK_FAILURE)
        return Fail(inserted, L"도면을 합성할수 없습니다.(도형프레임)");
    if (!ScaleListed(kFigureList, pos, figureFactor, kFigureEditMode, inserted))
        return Fail(inserted, L"형상의 스케일을 조정할 수 없습니다.(error:0)");

    VekEnvSetFrame(VEK_FRAME_TITLE);
    const double k = g_drawingScale / g_frameScale;
    const Point q = {k * pos.x - g_titleOrigin.x + k * g_figureOrigin.x,
                     k * pos.y - g_titleOrigin.y + k * g_figureOrigin.y};
    if (VekFilInsertCadDrawing2(path, q, 0.0, kTitleList, 0) == VEK_FAILURE)
        return Fail(inserted, L"도면을 합성할수 없습니다.(표제프레임)");
    if (!ScaleListed(kTitleList, q, titleFactor, kTitleEditMode, inserted))
        return Fail(inserted, L"형상의 스케일을 조정할 수 없습니다.(error:1)");
    return true;
}

// Brings the dimension sizes of the segments just inserted into the policy-2 list to scale 1.
// When one cannot be read (RescaleDimensions has said so), every inserted segment is taken out.
bool RescaleInsertedDimensions(double scale)
{
    Inserted inserted;
    {
        OpenList open(kPolicy2List);
        TakeListed(open, inserted);
    }
    for (int segment : inserted) {
        if (VekSgmGetType(segment) != VEK_SEGMENT_DIMENSION) continue;
        if (!RescaleDimensions(segment, 1.0 / scale)) {
            TakeOut(inserted);
            return false;
        }
    }
    return true;
}

} // namespace

bool InsertFittedToTitle(int index, Point pos)
{
    const DrawingRecord& rec = g_drawings[index];
    return InsertFrameByFrame(index, pos, rec.scale / g_drawingScale, rec.frameScale / g_frameScale);
}

bool InsertAtFigureSize(int index, Point pos)
{
    return InsertFrameByFrame(index, pos, 1.0, 1.0);
}

bool InsertRowDrawing(Point pos)
{
    const DrawingRecord& rec = g_drawings[g_placeIndex];
    const Box box = PlacedFigureBox(rec);
    const double g = g_rowSpacing;

    ClearResultList(kPolicy2List);
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    const Point p = {pos.x + g + (box.xmax - box.xmin) * 0.5 - (box.xmax + box.xmin) * 0.5,
                     pos.y + (box.ymax - box.ymin) * 0.5 - (box.ymax + box.ymin) * 0.5};
    if (VekFilInsertCadDrawing2(rec.path, p, 0.0, kPolicy2List, 0) == VEK_FAILURE) {
        VekMsgPutErrorMessage(L"도면을 합성할수 없습니다.(도형프레임)");
        return false;
    }
    return RescaleInsertedDimensions(rec.scale);
}

bool InsertContinuousDrawing(Point pos)
{
    const DrawingRecord& rec = g_drawings[g_placeIndex];
    const Box box = PlacedFigureBox(rec);
    const double g = g_continuousSpacing;
    const double w = box.xmax - box.xmin;
    const double h = box.ymax - box.ymin;

    ClearResultList(kPolicy2List);
    VekEnvSetFrame(VEK_FRAME_FIGURE);
    const bool vertical = g_orientation == 0;
    Point p;
    if (vertical) {
        // Below the drawings placed so far.
        p.x = pos.x + w * 0.5 - (box.xmax + box.xmin) * 0.5;
        p.y = pos.y - g - h * 0.5 - (box.ymax + box.ymin) * 0.5 - g_continuousOffsetY;
    } else {
        // To the right of the drawings placed so far.
        p.x = pos.x + g + w * 0.5 - (box.xmax + box.xmin) * 0.5 + g_continuousOffsetX;
        p.y = pos.y + h * 0.5 - (box.ymax + box.ymin) * 0.5;
    }
    if (VekFilInsertCadDrawing2(rec.path, p, 0.0, kPolicy2List, 0) == VEK_FAILURE) {
        VekMsgPutErrorMessage(vertical ? L"도면을 합성할수 없습니다.(error:277)" : L"도면을 합성할수 없습니다.(error:278)");
        return false;
    }
    // The running offset moves on only once the drawing is in whole.
    if (!RescaleInsertedDimensions(rec.scale)) return false;
    if (vertical)
        g_continuousOffsetY = h + g_continuousOffsetY + g;
    else
        g_continuousOffsetX = w + g_continuousOffsetX + g;

    PumpPendingMessages();
    Sleep(300);
    VekFilFitZoom2(p.x - w, p.y - h, p.x + w, p.y + h);
    return true;
}
