// Leaving a batch that failed after the user's drawing was replaced in the host.
#pragma once

// Drops the drawing the host shows without saving it, opens the user's drawing again as it was
// recorded at the end button (scale and current frame), and returns the host result that ends
// the command. The failure itself has been shown already.
int AbortBatch();
