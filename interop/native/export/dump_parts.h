// A frame's segments read ahead by threads, a run of about a megabyte each. The list is cut
// where a line begins an object whose first key is a segment's: the host writes a segment a
// line, and no string of a drawing holds a line break. A cut is only a guess (an object in a
// dimension may look the same): a run is taken only when it begins where the read before it
// ended, so the runs taken are read as one read from the list's start would read them.
#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <string>
#include <utility>

#include "segments_read.h"

class DumpParts {
public:
    struct Part {
        enum Outcome { Read, Declined, TooLong };
        Outcome outcome = Read;
        std::string why;      // for Declined
        const char* end = nullptr;  // where the read ended (SegmentReader::End)
        bool list_ends = false;
        SegmentsRead read;
    };

    // first: where the list's first segment begins; end: the end of the text; threads: the
    // runs read at a time.
    DumpParts(const char* first, const char* end, size_t threads)
        : end_(end), cut_(first), limit_(threads < 1 ? 1 : threads) {}
    DumpParts(const DumpParts&) = delete;
    DumpParts& operator=(const DumpParts&) = delete;

    // The run read from at, when one was (throws the Decline of one that declined); drops the
    // runs begun before at.
    bool take(const char* at, Part& part);
    // Where the next run read ahead begins (the end of the text when none).
    const char* next();

private:
    void fill();

    const char* end_;
    const char* cut_;  // where the next run to be read begins
    size_t limit_;
    std::deque<std::pair<const char*, std::future<Part>>> ahead_;
};
