// Work over the segments of a big drawing on several threads: the segments cut into runs of about
// the same number of elements, one a thread.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace model {

struct Segment;

struct SegmentGroup {
    size_t begin = 0; // the first segment of the group, in the list
    size_t end = 0;   // after the last
};

// Groups of the segments in their order: one, or several of at least fewest elements each (at most
// eight, and no more than processors).
std::vector<SegmentGroup> GroupSegments(const std::vector<Segment*>& segments, size_t fewest);

// Runs work(g) for every group at once, one a thread (the calling thread takes the first; a group
// whose thread cannot be made is run on it too), and returns when all are done.
void ForEachGroup(size_t groups, const std::function<void(size_t)>& work);

} // namespace model
