// Geometry of elements: how they move, what primitives they give, what a dimension measures.
#pragma once

#include <vector>

#include "model/model.h"

namespace model {

// c -> target + R(angle) x factor x (c - base). Lengths scale by |factor|; a negative factor
// turns the content by a half turn more.
struct Similarity {
    Vec2 base;
    Vec2 target;
    double angle = 0.0;
    double factor = 1.0;

    Vec2 Apply(Vec2 c) const;
    double Turn() const;
};

// The element moved by the similarity; false (and the element unchanged) when a coordinate
// would not be a finite number.
bool TransformElement(Element& element, const Similarity& move);
bool IsFinite(const Element& element);

struct Primitive {
    int type; // VEK_PRIMITIVE_*
    double d[7];
};

// The primitives an element is made of: figures give lines, circles, arcs and points;
// dimensions and comments give none.
void AppendPrimitives(const Element& element, std::vector<Primitive>& out);

// A live measure is the distance of the first two definition points; a frozen one its value.
double MeasureOf(const Dimension& dimension);

// The arc from start to end counter-clockwise about centre, of radius r, passes through point.
bool PointOnArc(Vec2 centre, Vec2 start, Vec2 end, double r, Vec2 point);

} // namespace model
