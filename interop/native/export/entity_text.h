// The DXF tags (R2010) of an element as interop/dxf_entities.py writes them: the same tags, the
// same numbers (Python's repr), the same handles.
#pragma once

#include <map>
#include <string>

#include "element.h"

// Where one frame's coordinates go on paper: (origin + c) * scale.
struct Place {
    double ox, oy, k;
};

class EntityText {
public:
    // owner: the handle of the entities' layout; linetypes: the DXF linetype of each line
    // style drawn dashed; text_style: the texts' style.
    EntityText(std::string owner, std::map<int, std::string> linetypes, std::string text_style)
        : owner_(std::move(owner)), linetypes_(std::move(linetypes)),
          text_style_(std::move(text_style)) {}

    // Appends the element's tags with the given handle; throws Decline for a number beyond
    // double, which the export refuses.
    void append(std::string& out, const Element& e, const Place& place, const std::string& layer,
                unsigned long long handle) const;

private:
    void comment(std::string& out, const Element& e, const Place& place,
                 const std::string& common, unsigned long long handle) const;

    std::string owner_;
    std::map<int, std::string> linetypes_;
    std::string text_style_;
    // The common tags of the last layer: plain, and with each style's linetype.
    mutable std::string layer_, plain_;
    mutable std::map<int, std::string> styled_;
};
