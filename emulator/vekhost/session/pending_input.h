// What the plug-in has set going that the host has not handled yet: keys it typed with
// keybd_event or SendInput that the user-interface thread has not taken from its queue, and
// timers it armed and has not killed. Counted as they are sent and taken, so a host can be seen
// to have work coming however slowly the keys travel or the machine runs.
#pragma once

#include <windows.h>

// Counts the keys and timers of this plug-in from now on: its calls of keybd_event, SendInput,
// SetTimer and KillTimer go through counting wrappers (its import table is pointed at them).
// Installs the count of taken keys on the calling thread, which must be the user-interface
// thread. Call once, before the session starts.
void WatchPluginInput(HMODULE plugin);

// Keys the host itself is about to send (a typed line of the script), counted as the plug-in's.
void NoteKeysSent(unsigned count);

// Keys sent and not yet taken from the queue of the user-interface thread.
long KeysInFlight();

// Timers of the plug-in armed and not killed.
long TimersArmed();
