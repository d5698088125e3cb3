#include "shell/batch_abort.h"

#include "host/VekLib.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"

int AbortBatch()
{
    // A pass that failed leaves its source open, perhaps modified and under the source's own
    // path, where a save would overwrite the source. Emptying the host first keeps that state
    // from staying open even when the user's drawing cannot be loaded again.
    VekFilInitCadDrawing();
    if (RestoreHostDrawing()) VekEnvSetFrame(g_savedFrame);
    return VEK_EXEC_END;
}
