// A frame's segments read from a dump (docs/drawing-format.md) and checked as
// interop/drawing_reader.py checks them, from where one begins: what the dump reader reads of
// each segment, on whichever thread reads it.
#pragma once

#include <functional>

#include "json_cursor.h"
#include "segments_read.h"

// Thrown by a read held at most so many bytes that goes beyond them.
struct TooLong {};

class SegmentReader {
public:
    enum End {
        More,     // the cursor is where the next segment begins
        ListEnd,  // the cursor is at what follows the last segment (the list's ']')
    };

    SegmentReader(JsonCursor& json, SegmentsRead& out) : json_(json), out_(out) {}

    // Hands the run read so far to piece each time it holds elements elements, its last
    // segment going on in the next piece; piece may take what it holds.
    void in_pieces(size_t elements, std::function<void(SegmentsRead&)> piece) {
        piece_elements_ = elements;
        piece_ = std::move(piece);
    }
    // Throws TooLong once the run goes on more than bytes from where it began.
    void at_most(size_t bytes) { max_bytes_ = bytes; }

    // Reads segments until the list has no more or the next begins at or after limit.
    End read(const char* limit);

private:
    void segment();
    void elements(const std::string& source);
    void add(const char* begin);
    void close(const char* begin, const char* end);

    JsonCursor& json_;
    SegmentsRead& out_;
    const char* start_ = nullptr;
    size_t piece_elements_ = 0;
    std::function<void(SegmentsRead&)> piece_;
    size_t max_bytes_ = 0;
    Element element_;
    int number_ = 0;
    Box box_;
};
