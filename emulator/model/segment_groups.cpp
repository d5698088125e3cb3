/*
 * Cuts a list of segments into consecutive runs of similar element count and runs a piece of work
 * on the runs in parallel. The element total sets the number of runs, so a small drawing stays
 * whole on the calling thread. The runs share no segments, but the work must itself keep from
 * writing anything another run uses.
 */
#include "model/segment_groups.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "model/model.h"

namespace model {
namespace {

constexpr unsigned kMostGroups = 8;

} // namespace

std::vector<SegmentGroup> GroupSegments(const std::vector<Segment*>& segments, size_t fewest)
{
    size_t elements = 0;
    for (const Segment* segment : segments)
        elements += segment->elements.size();
    // hardware_concurrency may give 0 when the number is unknown; the outer max then leaves one
    // group.
    const unsigned most = std::max(1u, std::min(kMostGroups, std::thread::hardware_concurrency()));
    const size_t count = std::max<size_t>(1, std::min<size_t>(most, elements / std::max<size_t>(fewest, 1)));
    std::vector<SegmentGroup> groups(count);
    for (size_t g = 0, at = 0, sum = 0; g < count; ++g) {
        groups[g].begin = at;
        // The target is a running total: 10 elements in 3 groups give 3 and 6, and the last group
        // takes the rest. Segments are not split, so one huge segment can leave a later group
        // empty.
        const size_t target = elements / count * (g + 1);
        while (at < segments.size() && (g + 1 == count || sum < target))
            sum += segments[at++]->elements.size();
        groups[g].end = at;
    }
    return groups;
}

void ForEachGroup(size_t groups, const std::function<void(size_t)>& work)
{
    std::vector<std::thread> workers;
    for (size_t g = 1; g < groups; ++g) {
        try {
            workers.emplace_back(work, g);
        } catch (const std::system_error&) {
            work(g);
        }
    }
    // The work must not throw: an exception that leaves a thread, or passes the unjoined threads
    // here, ends the process.
    if (groups > 0)
        work(0);
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace model
