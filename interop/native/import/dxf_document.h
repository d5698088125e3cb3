// What the import reads of a DXF document: its units, its layers' linetypes and the entities of
// model space, for a document of version R2000 or later that holds nothing else of weight.
#pragma once

#include "dxf_entity.h"
#include "dxf_tags.h"

#include <map>
#include <string>
#include <vector>

struct Document {
    long insunits = 0;
    std::map<std::string, std::string> layer_linetypes;  // by the layer's upper-case name
    std::vector<Entity> modelspace;
};

// The document of the file's bytes; declines every file the import would read otherwise than
// these few entities of model space, or ezdxf by other than its plain reader.
Document read_document(const std::string& data);

