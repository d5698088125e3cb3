/*
 * Keeps one process-wide counter; relaxed ordering is enough because no other data is published
 * through it.
 */
#include "work_count.h"

#include "protocol/host_protocol_api.h"

#include <atomic>

namespace {

std::atomic<long> g_work{0};

} // namespace

void NoteHostWork()
{
    g_work.fetch_add(1, std::memory_order_relaxed);
}

extern "C" VEKAPI long VekHostWorkCount(void)
{
    return g_work.load(std::memory_order_relaxed);
}

extern "C" VEKAPI void VekHostNoteWork(void)
{
    NoteHostWork();
}
