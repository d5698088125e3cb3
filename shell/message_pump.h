// Keeps the host responsive during long loops.
#pragma once

// Translates and dispatches every pending window message of the thread.
void PumpPendingMessages();
