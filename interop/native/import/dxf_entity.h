// One entity of model space as the import reads it: a LINE, POINT, CIRCLE, ARC, LWPOLYLINE or
// TEXT with the values ezdxf gives the import.
#pragma once

#include "dxf_tags.h"

#include <string>
#include <string_view>
#include <vector>

enum class Kind { Line, Point, Circle, Arc, LwPolyline, Text };

struct Vertex {
    double x, y, bulge;
};

struct Entity {
    Kind kind;
    std::string_view type;  // its DXF name
    std::string layer = "0";
    std::string linetype = "BYLAYER";
    double p[2] = {0, 0}, q[2] = {0, 0};  // start and end, centre, insert and align point
    bool has_q = false;
    double radius = 0, start_angle = 0, end_angle = 0;
    // TEXT
    std::string text;
    double height = 2.5, width = 1.0, rotation = 0.0;
    long halign = 0, valign = 0;
    // LWPOLYLINE
    std::vector<Vertex> vertices;
    bool closed = false;
};

// The handles of the block records of model space and paper space.
struct Spaces {
    std::string_view model, paper;
};

// The entity of the tags from its (0, TYPE) at to end. Declines one of another type, of paper
// space, off the drawing plane, without its points, with a value it does not handle or twice,
// or with a text of special characters.
Entity read_entity(const std::vector<Tag>& tags, size_t at, size_t end, const Spaces& spaces);

std::string upper(std::string_view s);
