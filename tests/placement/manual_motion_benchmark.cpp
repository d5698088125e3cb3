// Benchmark: the manual placement flow's mouse-motion path on a batch of 999 drawings, in
// process with the emulated host. Each motion is delivered as the host delivers it (the previous
// preview dropped, the execute function drawing eight preview lines, the ready function run
// again). Prints the cost of one motion per block of 1000 motions, to show that it stays flat.
#include <windows.h>

#include <cstdio>

#include "model/host_drawing_api.h"
#include "placement/manual_place.h"
#include "protocol/host_protocol_api.h"
#include "shell/batch_state.h"

namespace {

int HandOver(int, void*)
{
    VekCtlSetReadyFunc(&ManualPlaceReady, L"");
    return VEK_EXEC_NEXT_READY;
}

int Start()
{
    VekEvtSetEventMask(VEK_MASK_END_BUTTON);
    VekCtlSetExecuteFunc(&HandOver, L"");
    return 0;
}

void End() {}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

int wmain()
{
    constexpr int kBatch = kMaxBatchDrawings;
    constexpr int kMotions = 10000;
    constexpr int kBlock = 1000;

    VekHostNewDrawing();
    g_batchFiles.RemoveAll();
    for (int i = 0; i < kBatch; ++i) {
        CString path;
        path.Format(L"C:\\drawings\\d%03d.pls", i);
        g_batchFiles.Add(path);
        g_drawings[i].path = path;
        g_drawings[i].figureBox = Box{0.0, 0.0, 400.0 + i, 280.0};
        g_drawings[i].titleBox = Box{230.0 + i, 0.0, 400.0 + i, 50.0};
    }
    g_placeIndex = 0;
    g_currentName = L"d000.pls";
    g_scalePolicy = 1;

    VekHostSetRegistrationAccepted(1);
    if (VekCtlRegisterVekLib2(&Start, &End) < 1 || VekHostStartCommand() != 0 ||
        VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr) != 1) {
        fprintf(stderr, "the manual flow could not be started\n");
        return 1;
    }

    LARGE_INTEGER frequency, blockStart, now, first;
    QueryPerformanceFrequency(&frequency);
    printf("manual placement, batch of %d, %d mouse motions (plug-in and emulated host)\n", kBatch,
           kMotions);
    printf("%-16s %14s\n", "motions", "us per motion");
    QueryPerformanceCounter(&first);
    blockStart = first;
    for (int m = 1; m <= kMotions; ++m) {
        const double x = (m % 500) * 3.0;
        const double y = (m % 300) * 2.0;
        if (VekHostDeliverEvent(VEK_EVENT_MOTION, x, y, nullptr) != 1) {
            fprintf(stderr, "motion %d was not delivered\n", m);
            return 1;
        }
        if (m % kBlock == 0) {
            QueryPerformanceCounter(&now);
            printf("%6d - %-7d %14.2f\n", m - kBlock + 1, m, Seconds(blockStart, now, frequency) * 1e6 / kBlock);
            blockStart = now;
        }
    }
    printf("%-16s %14.2f\n", "all", Seconds(first, now, frequency) * 1e6 / kMotions);
    printf("drawings placed: %d (motions place nothing)\n", g_placeIndex);
    return g_placeIndex == 0 ? 0 : 1;
}
