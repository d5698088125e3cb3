/*
 * Cuts the text into runs, parses up to limit_ of them on threads of their own, and gives them out
 * by the position they begin at. fill() starts runs from cut_ on, each reaching to the next cut;
 * take() discards the runs the caller has read past and waits for the one that begins where it
 * stands. A Decline or TooLong is kept in the Part, since a run from a wrong guess must not end
 * the read.
 */
#include "dump_parts.h"

#include <algorithm>
#include <cstring>

#include "segment_reader.h"

namespace {

// The bytes a run is cut after, and the most it reads (a segment of its own beyond that is
// read in pieces where it is taken).
const size_t PART_BYTES = 1 << 20;
const size_t MAX_PART_BYTES = 16 << 20;

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first line at or after from that begins a segment's object, or end.
const char* find_cut(const char* from, const char* end) {
    static const char* const keys[] = {"type", "attributes", "id", "transient", "source",
                                       "elements"};
    while (from < end) {
        const void* found = std::memchr(from, '\n', static_cast<size_t>(end - from));
        if (!found)
            return end;
        const char* p = static_cast<const char*>(found) + 1;
        while (p < end && space(*p))
            ++p;
        from = p;
        if (p == end || *p != '{')
            continue;
        const char* q = p + 1;
        while (q < end && space(*q))
            ++q;
        if (q == end || *q != '"')
            continue;
        ++q;
        for (const char* key : keys) {
            size_t length = std::strlen(key);
            // Needs a byte beyond the key for its closing quote, so a longer key that starts with
            // "id" does not match.
            if (static_cast<size_t>(end - q) > length && std::memcmp(q, key, length) == 0 &&
                q[length] == '"')
                return p;
        }
    }
    return end;
}

DumpParts::Part read_part(const char* begin, const char* limit, const char* end) {
    DumpParts::Part part;
    try {
        JsonCursor json(begin, end);
        SegmentReader reader(json, part.read);
        reader.at_most(MAX_PART_BYTES);
        part.list_ends = reader.read(limit) == SegmentReader::ListEnd;
        part.end = json.here();
    } catch (const Decline& d) {
        part.outcome = DumpParts::Part::Declined;
        part.why = d.what();
        part.read = SegmentsRead();
    } catch (const TooLong&) {
        part.outcome = DumpParts::Part::TooLong;
        part.read = SegmentsRead();
    }
    return part;
}

}  // namespace

void DumpParts::fill() {
    while (ahead_.size() < limit_ && cut_ < end_) {
        const char* begin = cut_;
        size_t left = static_cast<size_t>(end_ - begin);
        const char* limit = find_cut(begin + std::min(PART_BYTES, left), end_);
        const char* end = end_;
        ahead_.emplace_back(begin, std::async(std::launch::async, [begin, limit, end] {
                                return read_part(begin, limit, end);
                            }));
        cut_ = limit;
    }
}

bool DumpParts::take(const char* at, Part& part) {
    // Dropping a future made by std::async waits for its thread, so a discarded run is still read
    // to its end first.
    while (!ahead_.empty() && ahead_.front().first < at)
        ahead_.pop_front();
    // With nothing read ahead, cutting goes on from at, so that fill() begins a run just there.
    if (ahead_.empty() && cut_ < at)
        cut_ = at;
    fill();
    if (ahead_.empty() || ahead_.front().first != at)
        return false;
    part = ahead_.front().second.get();
    ahead_.pop_front();
    fill();
    if (part.outcome == Part::Declined)
        throw Decline(part.why);
    // False for TooLong too: that run is off the queue, so next() gives the run after it as the
    // limit of the caller's own read.
    return part.outcome == Part::Read;
}

const char* DumpParts::next() {
    fill();
    return ahead_.empty() ? end_ : ahead_.front().first;
}
