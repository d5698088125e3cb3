// Benchmark: mouse motions and clicks of the manual and the row placement flows on a batch of 999
// drawings of about 3000 primitives, in process with the emulated host. Each event is delivered
// as the host delivers it (the previous preview dropped, the execute function drawing its preview
// lines, the ready function run again). Motions are timed on the empty sheet and again once 998
// drawings have been placed by clicks, so a cost that grows with the drawing shows; the clicks are
// timed in blocks as the sheet fills.
#include <windows.h>

#include <cstdio>
#include <string>

#include "geometry/result_list.h"
#include "model/host_drawing_api.h"
#include "placement/manual_place.h"
#include "placement/row_place.h"
#include "protocol/host_protocol_api.h"
#include "shell/batch_state.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

constexpr int kBatch = kMaxBatchDrawings;
constexpr int kClicks = kBatch - 1; // the last drawing is never placed, so the flow stays open
constexpr int kMotions = 2000;
constexpr int kClickBlock = 100;

VekReadyFunc g_flowReady = nullptr;

int HandOver(int, void*)
{
    VekCtlSetReadyFunc(g_flowReady, L"");
    return VEK_EXEC_NEXT_READY;
}

int Start()
{
    VekEvtSetEventMask(VEK_MASK_END_BUTTON);
    VekCtlSetExecuteFunc(&HandOver, L"");
    return 0;
}

void End() {}

class Clock {
public:
    Clock() { QueryPerformanceFrequency(&frequency_); }
    double Now() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_;
};


bool Deliver(int type, int n)
{
    const double x = (n % 500) * 3.0;
    const double y = (n % 300) * 2.0;
    if (VekHostDeliverEvent(type, x, y, nullptr) == 1) return true;
    fprintf(stderr, "event %d of type %d was not delivered\n", n, type);
    return false;
}

// Microseconds per motion over kMotions motions.
bool TimeMotions(const Clock& clock, double& perMotion)
{
    const double start = clock.Now();
    for (int m = 1; m <= kMotions; ++m)
        if (!Deliver(VEK_EVENT_MOTION, m)) return false;
    perMotion = (clock.Now() - start) * 1e6 / kMotions;
    return true;
}

bool RunFlow(const char* name, VekReadyFunc ready, const Clock& clock)
{
    VekHostNewDrawing();
    g_placeIndex = 0;
    g_currentName = L"d000.pls";
    g_flowReady = ready;
    if (VekHostStartCommand() != 0 || VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr) != 1) {
        fprintf(stderr, "the %s flow could not be started\n", name);
        return false;
    }

    double emptySheet = 0.0;
    if (!TimeMotions(clock, emptySheet)) return false;
    printf("%s flow\n", name);
    printf("  %-34s %12s\n", "clicks (drawings placed)", "ms per click");
    for (int first = 1; first <= kClicks; first += kClickBlock) {
        const int last = first + kClickBlock - 1 < kClicks ? first + kClickBlock - 1 : kClicks;
        const double start = clock.Now();
        for (int c = first; c <= last; ++c)
            if (!Deliver(VEK_EVENT_POINT, c)) return false;
        printf("  %4d - %-27d %12.3f\n", first, last, (clock.Now() - start) * 1e3 / (last - first + 1));
    }
    if (g_placeIndex != kClicks) {
        fprintf(stderr, "%d drawings placed, not %d\n", g_placeIndex, kClicks);
        return false;
    }
    // The row flow empties its result list before each insertion with a search of the whole
    // frame; on the full sheet that search alone costs this much of a click.
    const int kClears = 20;
    const double clearStart = clock.Now();
    for (int i = 0; i < kClears; ++i) ClearResultList(3);
    printf("  %-34s %12.3f\n", "emptying a result list", (clock.Now() - clearStart) * 1e3 / kClears);
    double fullSheet = 0.0;
    if (!TimeMotions(clock, fullSheet)) return false;
    printf("  %-34s %12s\n", "motions", "us per motion");
    printf("  %-34s %12.2f\n", "nothing placed", emptySheet);
    printf("  %-34s %12.2f\n", (std::to_string(kClicks) + " drawings placed").c_str(), fullSheet);
    return g_placeIndex == kClicks;
}

} // namespace

int wmain()
{
    TestFolder folder;
    const std::wstring path = folder.File(L"drawing.pls");
    Json drawing = EmptyDrawing();
    AddBenchmarkContent(drawing);
    WriteDrawing(path, drawing);
    g_batchFiles.RemoveAll();
    for (int i = 0; i < kBatch; ++i) {
        g_batchFiles.Add(path.c_str());
        DrawingRecord& record = g_drawings[i];
        record.path = path.c_str();
        record.scale = 1.0;
        record.frameScale = 1.0;
        record.figureOrigin = Point{0.0, 0.0};
        record.titleOrigin = Point{0.0, 0.0};
        record.figureBox = Box{0.0, -25.0, 345.0, 100.0};
        record.titleBox = Box{0.0, 0.0, 100.0, 30.0};
        record.unionBox = Box{0.0, -25.0, 345.0, 100.0};
    }
    g_drawingScale = 1.0;
    g_frameScale = 1.0;
    g_figureOrigin = Point{0.0, 0.0};
    g_titleOrigin = Point{0.0, 0.0};
    g_scalePolicy = 1;
    g_rowSpacing = 10.0;

    VekHostSetRegistrationAccepted(1);
    if (VekCtlRegisterVekLib2(&Start, &End) < 1) {
        fprintf(stderr, "the command could not be registered\n");
        return 1;
    }
    Clock clock;
    printf("batch of %d drawings of about 3000 primitives, %d motions per figure "
           "(plug-in and emulated host)\n", kBatch, kMotions);
    if (!RunFlow("manual", &ManualPlaceReady, clock)) return 1;
    if (!RunFlow("row", &RowPlaceReady, clock)) return 1;
    return 0;
}
