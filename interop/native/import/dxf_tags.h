// The group-code/value pairs of a text DXF file, checked as ezdxf's reader checks them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Tag {
    int code;
    std::string_view value;  // the value's line without its line end
    double number;           // the value of a floating-point group code
};

// The tags of the file's bytes up to and with (0, EOF). Declines a file with bytes other than
// printable ASCII and line ends, a value ezdxf would not convert, a coordinate without its
// y, or anything after the end-of-file marker. Comments are passed over, as ezdxf does.
std::vector<Tag> read_tags(const std::string& data);

// Group codes of an x that ezdxf reads with its y (code + 10) and maybe z (code + 20).
bool is_point_code(int code);
