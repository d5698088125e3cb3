// A count of the host's work that another thread can watch (VekHostWorkCount): it goes up each
// time the host finishes a piece of work, so that a host at work can be told from a stuck one.
#pragma once

// Counts one piece of work: a plug-in callback returned, a part of a drawing file was read,
// parsed or written, a line went into the transcript. Any thread; costs an atomic increment.
void NoteHostWork();
