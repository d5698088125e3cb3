// The box of a segment's elements as interop/drawing_geometry.py segments_box() finds it: the
// same points in the same order, the first of equal values kept.
#pragma once

#include "element.h"

struct Box {
    bool empty = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void add(double x, double y);
    // The box around both.
    void add(const Box& other);
};

// Adds the element's points, circle or arc extents to box; throws Decline for an arc whose
// differences are beyond double.
void add_element(Box& box, const Element& e);
