// Idd: walking and emptying the numbered result lists.
#include <cstring>
#include <map>

#include "host/VekLib.h"
#include "model/host_drawing_api.h"
#include "model/model.h"

namespace {

// A walk keeps the list's number and a position, not a copy of the entries, so it sees changes
// made to the list while it is open.
struct Walk {
    int list;
    size_t next; // index of the next entry to look at
};

std::map<int, Walk> g_walks;
// Handles only count up and are not given out again after a close, so a stale handle finds no walk
// instead of somebody else's.
int g_nextHandle = 1;

Walk* FindWalk(int handle)
{
    auto it = g_walks.find(handle);
    return it == g_walks.end() ? nullptr : &it->second;
}

// The next entry of the walk whose segment still exists.
int NextEntry(Walk& walk, VekIdEntry* entry)
{
    const std::vector<int>& list = model::ResultList(walk.list);
    while (walk.next < list.size()) {
        // The position moves on before the lookup, so deleted segments are passed over for good.
        // With 5, 6, 7 in the list and 6 deleted, the calls give 5, then 7, then failure.
        int id = list[walk.next++];
        if (const model::Segment* segment = model::FindSegment(id)) {
            // Clears the fields not set below, so the caller sees no leftover bytes; at the end of
            // the list the entry is not touched.
            std::memset(entry, 0, sizeof *entry);
            entry->segment = id;
            entry->tag = segment->frame;
            return VEK_OK;
        }
    }
    return VEK_FAILURE;
}

} // namespace

extern "C" {

VEKAPI int VekIddOpenApIdData(int list, int mode)
{
    (void)mode;
    if (!model::ValidList(list))
        return VEK_FAILURE;
    int handle = g_nextHandle++;
    g_walks[handle] = Walk{list, 0};
    return handle;
}

VEKAPI int VekIddGetHeadApIdData(int handle, VekIdEntry* entry)
{
    Walk* walk = FindWalk(handle);
    if (!walk || !entry)
        return VEK_FAILURE;
    walk->next = 0;
    return NextEntry(*walk, entry);
}

VEKAPI int VekIddGetNextApIdData(int handle, VekIdEntry* entry)
{
    Walk* walk = FindWalk(handle);
    if (!walk || !entry)
        return VEK_FAILURE;
    return NextEntry(*walk, entry);
}

VEKAPI int VekIddInitApIdData(int handle)
{
    Walk* walk = FindWalk(handle);
    if (!walk)
        return VEK_FAILURE;
    // This empties the shared list itself, so other walks open on the same list also find nothing
    // more.
    model::ResultList(walk->list).clear();
    walk->next = 0;
    return VEK_OK;
}

VEKAPI int VekIddCloseApIdData(int handle)
{
    return g_walks.erase(handle) ? VEK_OK : VEK_FAILURE;
}

VEKAPI int VekIddClearSysIdData(void)
{
    model::ClearAllResultLists();
    return VEK_OK;
}

VEKAPI int VekHostOpenResultListCount(void)
{
    return static_cast<int>(g_walks.size());
}

} // extern "C"
