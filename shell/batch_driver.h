// The batch command: what the end button sets to work.
#pragma once

// Execute function named by CommandStart. Returns a host execute result.
int BatchExecute(int eventType, void* eventData);
