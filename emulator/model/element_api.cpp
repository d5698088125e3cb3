// Elm, Fig, Ari: elements, figures and their primitives.
#include <cmath>
#include <cstring>

#include "host/VekLib.h"
#include "model/geometry.h"
#include "model/model.h"

using model::ElementKind;
using model::Open;

namespace {

// A comment element has no code of its own here: the result is the kind kept in its comment
// record, so e.comment must be set for such an element.
int ElementType(const model::Element& e)
{
    switch (e.kind) {
    case ElementKind::Line:
        return VEK_ELEMENT_LINE;
    case ElementKind::Circle:
        return VEK_ELEMENT_CIRCLE;
    case ElementKind::Arc:
        return VEK_ELEMENT_ARC;
    case ElementKind::Point:
        return VEK_ELEMENT_POINT;
    case ElementKind::Polyline:
        return VEK_ELEMENT_POLYLINE;
    case ElementKind::Rectangle:
        return VEK_ELEMENT_RECTANGLE;
    case ElementKind::Dimension:
        return VEK_ELEMENT_DIMENSION;
    case ElementKind::Comment:
        return e.comment->kind;
    }
    return VEK_FAILURE;
}

// Fills only the kind and the seven numbers; id, style and the rest keep what the element had. On
// false, e may already be overwritten, so the caller must drop it.
bool FigureElement(const VekPrimitive& figure, model::Element& e)
{
    const double* d = figure.d;
    switch (figure.type) {
    case VEK_PRIMITIVE_LINE:
        e.kind = ElementKind::Line;
        e.g = {d[0], d[1], d[2], d[3], 0.0, 0.0, 0.0};
        break;
    case VEK_PRIMITIVE_CIRCLE:
        e.kind = ElementKind::Circle;
        e.g = {d[0], d[1], d[2], 0.0, 0.0, 0.0, 0.0};
        break;
    case VEK_PRIMITIVE_ARC:
        e.kind = ElementKind::Arc;
        e.g = {d[0], d[1], d[2], d[3], d[4], d[5], d[6]};
        break;
    case VEK_PRIMITIVE_POINT:
        e.kind = ElementKind::Point;
        e.g = {d[0], d[1], 0.0, 0.0, 0.0, 0.0, 0.0};
        break;
    default:
        return false;
    }
    // The numbers are judged after the copy. A circle's third value and an arc's seventh may be
    // zero but not negative: a circle with d[2] = -1 is refused, one with 0 passes.
    return model::IsFinite(e) && (e.kind != ElementKind::Circle || e.g[2] >= 0.0) &&
           (e.kind != ElementKind::Arc || e.g[6] >= 0.0);
}

} // namespace

extern "C" {

VEKAPI int VekElmGetType(int element)
{
    const model::Element* e = model::FindElement(element);
    return e ? ElementType(*e) : VEK_FAILURE;
}

VEKAPI int VekElmGetNextElementId(int element)
{
    return model::NextElementId(element);
}

// ref holds the frame and then the segment number, and both must match. Returns how many records
// were filled, so a capacity of 0 gives 0 and not a failure.
VEKAPI int VekFigGetFigure2(const int32_t ref[2], VekPrimitive* records, int capacity)
{
    if (!ref || !records || capacity < 0)
        return VEK_FAILURE;
    const model::Segment* segment = model::FindSegment(ref[1]);
    if (!segment || ref[0] != segment->frame)
        return VEK_FAILURE;
    std::vector<model::Primitive> primitives;
    int filled = 0;
    for (const model::Element& element : segment->elements) {
        // Checked before the element is expanded, so that no primitives are made which could not
        // be stored.
        if (filled >= capacity)
            break;
        primitives.clear();
        model::AppendPrimitives(element, primitives);
        for (const model::Primitive& p : primitives) {
            // The cut may fall inside an element. With capacity 3 and two elements of two
            // primitives each, the second gives only its first one and the result is 3; a full
            // buffer therefore does not tell whether more was there.
            if (filled >= capacity)
                break;
            VekPrimitive& record = records[filled++];
            // The caller's buffer may hold old data; clearing it leaves zeros in the fields not
            // set below.
            std::memset(&record, 0, sizeof record);
            record.type = p.type;
            record.host0 = element.id;
            std::memcpy(record.d, p.d, sizeof record.d);
        }
    }
    return filled;
}

VEKAPI int VekFigCreateFigure(int segment, const VekPrimitive* figure)
{
    model::Segment* s = model::FindSegment(segment);
    model::Element element;
    if (!s || !figure || !FigureElement(*figure, element))
        return VEK_FAILURE;
    // Everything has been validated by now, so a refused figure leaves the modified flag alone.
    // Figures in transient segments do not count as a change to the drawing.
    if (!s->transient)
        Open().modified = true;
    return model::AddElement(*s, std::move(element)).id;
}

VEKAPI int VekFigSetLineType2(int element, const VekStyleRecord* style)
{
    model::Segment* owner = nullptr;
    model::Element* e = model::FindElement(element, &owner);
    if (!e || !style || style->style < 0 || e->kind == ElementKind::Dimension ||
        e->kind == ElementKind::Comment)
        return VEK_FAILURE;
    // Setting the style an element already has succeeds without marking anything. owner is filled
    // in by FindElement and is read only once e is known to exist.
    if (e->style != style->style && !owner->transient) {
        Open().modified = true;
        model::NoteSegmentChanged(*owner);
    }
    e->style = style->style;
    return VEK_OK;
}

VEKAPI int VekAriOnchkArc(const VekPrimitive* arc, const VekPoint* point)
{
    if (!arc || !point)
        return VEK_FAILURE;
    // A record of another type is a plain "not on the arc" (0); only a null pointer is a failure.
    if (arc->type != VEK_PRIMITIVE_ARC)
        return 0;
    const double* d = arc->d;
    return model::PointOnArc({d[0], d[1]}, {d[2], d[3]}, {d[4], d[5]}, d[6], {point->x, point->y})
               ? VEK_ON_ARC
               : 0;
}

} // extern "C"
