// What the import reads of a DXF document: its units, its layers' linetypes and the entities of
// model space, for a document of version R2000 or later that holds nothing else of weight.
#pragma once

#include "dxf_tags.h"

#include <map>
#include <string>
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

struct Document {
    long insunits = 0;
    std::map<std::string, std::string> layer_linetypes;  // by the layer's upper-case name
    std::vector<Entity> modelspace;
};

// The document of the file's bytes; declines every file the import would read otherwise than
// these few entities of model space, or ezdxf by other than its plain reader.
Document read_document(const std::string& data);

std::string upper(std::string_view s);
