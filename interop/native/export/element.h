// One element of a drawing as the export writes it, read and checked by the dump reader.
#pragma once

#include <string>
#include <vector>

struct Element {
    // A dimension is written by the export in Python, which makes its block.
    enum Kind { None, Line, Circle, Arc, Point, Polyline, Rectangle, Comment, Dimension };
    Kind kind = None;
    // The numbers of its geometry in order; a polyline's or turned rectangle's points in pairs.
    std::vector<double> values;
    bool corners = false;  // a rectangle given by its four corners
    bool has_style = false;
    double style = 0.0;
    // A comment's text (UTF-8), position, angle (radians) and character sizes.
    std::string text;
    double at[2] = {0.0, 0.0};
    double angle = 0.0;
    double size[4] = {2.5, 2.5, 0.0, 5.0};
};
