// What is read of a run of a frame's segments, in file order: the elements but the dimensions
// (which the export in Python writes), where each segment's end among them, and its box, source
// and text. A run read in pieces has a segment that goes on in the next piece.
#pragma once

#include <string>
#include <vector>

#include "element.h"
#include "segment_box.h"

struct SegmentsRead {
    struct Segment {
        std::string source;     // "" for none
        bool opened = true;     // begins in this run (else goes on from the last run's last)
        bool closed = false;    // ends in this run: its text and box are known
        size_t elements_end = 0;  // the end of its elements in elements
        int number = 0;         // its number in the frame, set where the frame is known
        const char* begin = nullptr;
        const char* end = nullptr;
        Box box;
    };
    // A dimension: its segment (in segments), the elements before it, its number in its segment
    // and its text.
    struct Dimension {
        size_t segment;
        size_t before;
        int element;
        const char* begin;
        const char* end;
    };
    std::vector<Segment> segments;
    std::vector<Element> elements;
    std::vector<Dimension> dimensions;
};
