#include "shell/batch_driver.h"

#include "host/VekLib.h"

int BatchExecute(int, void*) { return VEK_EXEC_KEEP; }
