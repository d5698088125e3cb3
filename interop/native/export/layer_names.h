// The export's layers: one per source drawing and frame, "bracket-a4 figure", named as
// interop/dxf_export.py names them, and the escaping of its texts (ASCII, \U+XXXX beyond it).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// text (UTF-8) in ASCII: other characters as \U+XXXX (beyond U+FFFF as their UTF-16 pair),
// control characters as spaces.
std::string escaped(const std::string& text);

class LayerNames {
public:
    struct Layer {
        std::string source;
        int frame;
        std::string name;
    };

    // The layer of a source's segments ("" for none) in a frame.
    const std::string& name(const std::string& source, int frame);
    // Every layer named, in the order first asked for.
    const std::vector<Layer>& layers() const { return layers_; }

private:
    std::map<std::pair<std::string, int>, size_t> by_key_;
    std::map<std::string, std::vector<std::string>> stems_;
    std::vector<Layer> layers_;
};
