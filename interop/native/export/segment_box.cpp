/*
 * Grows a box around the points of elements, fed one by one through add_element(). The first point
 * sets all four sides, so the zeros a box starts with do not count. The comparisons are strict,
 * which keeps the first of equal values, as with 0.0 and -0.0.
 */
#include "segment_box.h"

#include <cmath>

#include "decline.h"

namespace {

const double PI = 3.141592653589793;

// Python's float %, for a positive divisor.
double python_mod(double x, double y) {
    // fmod() takes the sign of x, so a negative remainder is moved up by y: -90 by 360 gives 270.
    // A remainder of -0.0 becomes 0.0.
    double m = std::fmod(x, y);
    if (m != 0.0) {
        if (m < 0)
            m += y;
    } else {
        m = 0.0;
    }
    return m;
}

}  // namespace

void Box::add(double x, double y) {
    if (empty) {
        x0 = x1 = x;
        y0 = y1 = y;
        empty = false;
        return;
    }
    if (x < x0)
        x0 = x;
    if (y < y0)
        y0 = y;
    if (x > x1)
        x1 = x;
    if (y > y1)
        y1 = y;
}

void Box::add(const Box& other) {
    if (other.empty)
        return;
    if (empty) {
        *this = other;
        return;
    }
    if (other.x0 < x0)
        x0 = other.x0;
    if (other.y0 < y0)
        y0 = other.y0;
    if (other.x1 > x1)
        x1 = other.x1;
    if (other.y1 > y1)
        y1 = other.y1;
}

void add_element(Box& box, const Element& e) {
    const std::vector<double>& v = e.values;
    switch (e.kind) {
    case Element::Line:
        box.add(v[0], v[1]);
        box.add(v[2], v[3]);
        break;
    case Element::Rectangle:
    case Element::Polyline:
    case Element::Dimension:
        if (e.kind == Element::Rectangle && !e.corners) {
            box.add(v[0], v[1]);
            box.add(v[2], v[3]);
        } else {
            // A dimension without points has no values and leaves the box as it was.
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                box.add(v[i], v[i + 1]);
        }
        break;
    case Element::Point:
        box.add(v[0], v[1]);
        break;
    case Element::Circle:
        box.add(v[0] - v[2], v[1] - v[2]);
        box.add(v[0] + v[2], v[1] + v[2]);
        break;
    case Element::Arc: {
        double cx = v[0], cy = v[1], r = v[6];
        box.add(v[2], v[3]);
        box.add(v[4], v[5]);
        double dy1 = v[3] - cy, dx1 = v[2] - cx, dy2 = v[5] - cy, dx2 = v[4] - cx;
        if (!std::isfinite(dy1) || !std::isfinite(dx1) || !std::isfinite(dy2) ||
            !std::isfinite(dx2))
            throw Decline("an arc beyond double");
        double start = std::atan2(dy1, dx1);
        // How far the arc runs counterclockwise from its start, from 0 up to a full turn.
        double sweep = python_mod(std::atan2(dy2, dx2) - start, 2 * PI);
        for (int quarter = 0; quarter < 4; ++quarter) {
            double a = quarter * PI / 2;
            // Adds the outermost points the arc passes. From 45 to 135 degrees the sweep is 90:
            // the quarter at 90 lies 45 past the start and is added, the one at 0 lies 315 past it
            // and is not.
            if (python_mod(a - start, 2 * PI) <= sweep)
                box.add(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        break;
    }
    case Element::Comment:
        box.add(e.at[0], e.at[1]);
        break;
    default:
        break;
    }
}
