/*
 * Turns live dimension measures into frozen ones in the figure and title frames, gathering the
 * segments through result list 0.
 */
#include "geometry/measure.h"

#include "geometry/result_list.h"

void FreezeDimensionMeasures()
{
    const int saved = VekEnvGetCurrentFrame();
    for (int frame : {VEK_FRAME_FIGURE, VEK_FRAME_TITLE}) {
        VekEnvSetFrame(frame);
        ClearResultList(0);
        // A failed search skips just this frame, before there is a handle to close.
        if (VekSgmSearchSegment2(0, &IsDimensionElement, 0) != VEK_OK) continue;
        const int handle = VekIddOpenApIdData(0, 1);
        VekIdEntry entry;
        for (int found = VekIddGetHeadApIdData(handle, &entry); found != VEK_FAILURE;
             found = VekIddGetNextApIdData(handle, &entry)) {
            for (int e = VekSgmGetHeadElementId(entry.segment); e != VEK_FAILURE;
                 e = VekElmGetNextElementId(e)) {
                double measure = 0.0;
                // Writes back the value just read; measures in other states stay untouched.
                if (VekDimGetMeasure(e, &measure) == VEK_MEASURE_LIVE)
                    VekDimSetMeasure(e, VEK_MEASURE_FROZEN, measure);
            }
        }
        VekIddInitApIdData(handle);
        VekIddCloseApIdData(handle);
    }
    // Reached after skipped frames too, so the caller's frame is current again.
    VekEnvSetFrame(saved);
}
