/*
 * Moves elements by a similarity, vets their numbers, splits figures into primitives and measures
 * dimensions. TransformElement sends positions through Similarity::Apply and keeps the result only
 * if IsFinite accepts it; IsFinite asks MeasureOf in turn, so a live distance that overflows is
 * refused too. The functions share no state: each works from its arguments alone.
 */
#include "model/geometry.h"

#include <cmath>

#include "host/VekLib.h"

namespace model {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool Finite(Vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void Line(std::vector<Primitive>& out, Vec2 a, Vec2 b)
{
    out.push_back(Primitive{VEK_PRIMITIVE_LINE, {a.x, a.y, b.x, b.y, 0.0, 0.0, 0.0}});
}

} // namespace

Vec2 Similarity::Apply(Vec2 c) const
{
    // With base (1, 0), target (10, 10), factor 2 and a quarter turn, c = (2, 0) gives dx = 2, dy
    // = 0 and lands at about (10, 12).
    double dx = (c.x - base.x) * factor;
    double dy = (c.y - base.y) * factor;
    if (angle == 0.0)
        return Vec2{target.x + dx, target.y + dy};
    double cs = std::cos(angle);
    double sn = std::sin(angle);
    return Vec2{target.x + cs * dx - sn * dy, target.y + sn * dx + cs * dy};
}

double Similarity::Turn() const
{
    // Positions get the half turn from the sign of factor inside Apply; a stored angle has to be
    // given it here. The sum is not brought back into one turn.
    return factor < 0.0 ? angle + kPi : angle;
}

bool TransformElement(Element& element, const Similarity& move)
{
    Element moved = element;
    auto point = [&](double& x, double& y) {
        Vec2 p = move.Apply(Vec2{x, y});
        x = p.x;
        y = p.y;
    };
    // Radii take the magnitude: a factor of -2 makes a radius of 5 into 10, not -10.
    double lengthFactor = std::fabs(move.factor);
    switch (moved.kind) {
    case ElementKind::Line:
        point(moved.g[0], moved.g[1]);
        point(moved.g[2], moved.g[3]);
        break;
    case ElementKind::Circle:
        point(moved.g[0], moved.g[1]);
        moved.g[2] *= lengthFactor;
        break;
    case ElementKind::Arc:
        // Even a negative factor only turns and never mirrors, so the arc keeps its sense and its
        // end points their order.
        point(moved.g[0], moved.g[1]);
        point(moved.g[2], moved.g[3]);
        point(moved.g[4], moved.g[5]);
        moved.g[6] *= lengthFactor;
        break;
    case ElementKind::Point:
        point(moved.g[0], moved.g[1]);
        break;
    case ElementKind::Polyline:
    case ElementKind::Rectangle:
        for (Vec2& p : moved.points)
            p = move.Apply(p);
        break;
    case ElementKind::Dimension:
        // The stored measure, character size and arrows stay: a live dimension then measures the
        // moved points, a frozen one keeps its value.
        for (Vec2& p : moved.dimension->points)
            p = move.Apply(p);
        break;
    case ElementKind::Comment:
        moved.comment->at = move.Apply(moved.comment->at);
        moved.comment->angle += move.Turn();
        break;
    }
    if (!IsFinite(moved))
        return false;
    element = std::move(moved);
    return true;
}

bool IsFinite(const Element& element)
{
    // The kind is not asked, so slots of g that a kind leaves unused must be finite as well.
    for (double v : element.g)
        if (!std::isfinite(v))
            return false;
    for (Vec2 p : element.points)
        if (!Finite(p))
            return false;
    if (element.dimension) {
        const Dimension& d = *element.dimension;
        for (Vec2 p : d.points)
            if (!Finite(p))
                return false;
        // Points at x = -1e308 and 1e308 are finite, yet their distance is beyond double.
        if (!std::isfinite(d.measure) || !std::isfinite(MeasureOf(d)))
            return false;
        for (double v : d.charSize)
            if (!std::isfinite(v))
                return false;
        for (const auto& arrow : d.arrows)
            if (!std::isfinite(arrow[0]) || !std::isfinite(arrow[1]))
                return false;
    }
    if (element.comment) {
        const Comment& c = *element.comment;
        if (!Finite(c.at) || !std::isfinite(c.angle))
            return false;
        for (double v : c.charSize)
            if (!std::isfinite(v))
                return false;
        for (const auto& [offset, v] : c.fields)
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

void AppendPrimitives(const Element& element, std::vector<Primitive>& out)
{
    const auto& g = element.g;
    switch (element.kind) {
    case ElementKind::Line:
        out.push_back(Primitive{VEK_PRIMITIVE_LINE, {g[0], g[1], g[2], g[3], 0.0, 0.0, 0.0}});
        break;
    case ElementKind::Circle:
        out.push_back(Primitive{VEK_PRIMITIVE_CIRCLE, {g[0], g[1], g[2], 0.0, 0.0, 0.0, 0.0}});
        break;
    case ElementKind::Arc:
        out.push_back(Primitive{VEK_PRIMITIVE_ARC, {g[0], g[1], g[2], g[3], g[4], g[5], g[6]}});
        break;
    case ElementKind::Point:
        out.push_back(Primitive{VEK_PRIMITIVE_POINT, {g[0], g[1], 0.0, 0.0, 0.0, 0.0, 0.0}});
        break;
    case ElementKind::Polyline:
        // Starting at 1 gives n - 1 lines for n points, and none for an empty list or a single
        // point.
        for (size_t i = 1; i < element.points.size(); ++i)
            Line(out, element.points[i - 1], element.points[i]);
        break;
    case ElementKind::Rectangle:
        // The remainder closes the outline: four points give 0-1, 1-2, 2-3 and 3-0.
        for (size_t i = 0; i < element.points.size(); ++i)
            Line(out, element.points[i], element.points[(i + 1) % element.points.size()]);
        break;
    case ElementKind::Dimension:
    case ElementKind::Comment:
        break;
    }
}

double MeasureOf(const Dimension& dimension)
{
    if (dimension.mode != VEK_MEASURE_LIVE || dimension.points.size() < 2)
        return dimension.measure;
    return std::hypot(dimension.points[1].x - dimension.points[0].x,
                      dimension.points[1].y - dimension.points[0].y);
}

bool PointOnArc(Vec2 centre, Vec2 start, Vec2 end, double r, Vec2 point)
{
    double tolerance = 1e-6 * std::fmax(1.0, std::fabs(r));
    double distance = std::hypot(point.x - centre.x, point.y - centre.y);
    // Written as a negation so that a distance that is not a number is refused too.
    if (!(std::fabs(distance - std::fabs(r)) <= tolerance))
        return false;
    auto direction = [&](Vec2 p) { return std::atan2(p.y - centre.y, p.x - centre.x); };
    auto turn = [](double a) { // into [0, 2 pi)
        double t = std::fmod(a, 2.0 * kPi);
        return t < 0.0 ? t + 2.0 * kPi : t;
    };
    double a0 = direction(start);
    // Angles count from the start, so an arc across the jump of atan2 needs no special case: 170
    // to -170 degrees sweeps 20.
    double sweep = turn(direction(end) - a0);
    if (sweep == 0.0)
        sweep = 2.0 * kPi; // equal end points: the whole circle
    double at = turn(direction(point) - a0);
    // The distance tolerance as an angle; the larger divisor avoids dividing by zero when r is 0.
    double slack = tolerance / std::fmax(std::fabs(r), tolerance);
    // A point just before the start has wrapped to nearly 2 pi, hence the second test.
    return at <= sweep + slack || at >= 2.0 * kPi - slack;
}

} // namespace model
