// The open drawing as the drawing window sees it: shapes on paper and the view state.
#include "model/host_view_api.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/geometry.h"
#include "model/model.h"

namespace {

using model::Element;
using model::ElementKind;
using model::Vec2;

// Maps drawing coordinates to paper: the origin is added first, then the sum is scaled. With
// origin (10, 5) and scale 0.5, the point (2, 3) lands on (6, 4).
struct Paper {
    Vec2 origin;
    double scale;
    Vec2 operator()(Vec2 c) const { return {(origin.x + c.x) * scale, (origin.y + c.y) * scale}; }
};

// Only the title frame has its own origin and scale; every other frame number uses the first
// origin and the drawing scale.
Paper PaperOf(int frame)
{
    const model::Drawing& d = model::Open();
    return frame == model::kTitleFrame ? Paper{d.origins[1], d.frameScale} : Paper{d.origins[0], d.scale};
}

// p is a flat array of coordinates and at is the index of the x, so point i of an item starts at 2
// * i.
void SetPoint(VekViewItem& item, int at, Vec2 p)
{
    item.p[at] = p.x;
    item.p[at + 1] = p.y;
}

// lines: room for a polyline's lines, kept from element to element (an allocation each would
// serialise walks in threads on the heap).
void WalkElement(const Element& e, const Paper& paper, VekViewItem item, std::vector<model::Primitive>& lines,
                 VekViewSink sink, void* context)
{
    // item is this call's own copy, so what one kind of element fills in can't leak into the next
    // element.
    item.style = e.style;
    const auto& g = e.g;
    switch (e.kind) {
    case ElementKind::Line:
        item.kind = VEK_VIEW_LINE;
        SetPoint(item, 0, paper({g[0], g[1]}));
        SetPoint(item, 2, paper({g[2], g[3]}));
        sink(&item, context);
        break;
    case ElementKind::Circle:
        item.kind = VEK_VIEW_CIRCLE;
        SetPoint(item, 0, paper({g[0], g[1]}));
        // A length is scaled but not shifted by the origin.
        item.p[2] = g[2] * paper.scale;
        sink(&item, context);
        break;
    case ElementKind::Arc:
        item.kind = VEK_VIEW_ARC;
        SetPoint(item, 0, paper({g[0], g[1]}));
        SetPoint(item, 2, paper({g[2], g[3]}));
        SetPoint(item, 4, paper({g[4], g[5]}));
        item.p[6] = g[6] * paper.scale;
        sink(&item, context);
        break;
    case ElementKind::Point:
        item.kind = VEK_VIEW_DOT;
        SetPoint(item, 0, paper({g[0], g[1]}));
        sink(&item, context);
        break;
    case ElementKind::Polyline:
    case ElementKind::Rectangle: {
        // The buffer still holds the previous element's lines. Each line goes out as an item of
        // its own, so one polyline reaches the sink as several calls with the same segment and
        // style.
        lines.clear();
        model::AppendPrimitives(e, lines);
        item.kind = VEK_VIEW_LINE;
        for (const model::Primitive& l : lines) {
            SetPoint(item, 0, paper({l.d[0], l.d[1]}));
            SetPoint(item, 2, paper({l.d[2], l.d[3]}));
            sink(&item, context);
        }
        break;
    }
    case ElementKind::Dimension: {
        const model::Dimension& d = *e.dimension;
        item.kind = VEK_VIEW_DIMENSION;
        // At most three points fit the item. With two points, p[0] to p[3] are filled and the rest
        // stays zero.
        item.pointCount = static_cast<int>(std::min<size_t>(d.points.size(), 3));
        for (int i = 0; i < item.pointCount; ++i)
            SetPoint(item, 2 * i, paper(d.points[static_cast<size_t>(i)]));
        // Measured on the dimension itself, not on the points converted to paper.
        item.value = model::MeasureOf(d);
        // A null text tells the sink that the dimension has no text of its own. The pointer leads
        // into the drawing, so it holds only while the element is unchanged.
        item.text = d.text.empty() ? nullptr : d.text.c_str();
        item.height = d.charSize[0];
        item.arrows[0] = d.arrows[0][0];
        item.arrows[1] = d.arrows[0][1];
        item.arrows[2] = d.arrows[1][0];
        item.arrows[3] = d.arrows[1][1];
        sink(&item, context);
        break;
    }
    case ElementKind::Comment: {
        const model::Comment& c = *e.comment;
        item.kind = VEK_VIEW_COMMENT;
        SetPoint(item, 0, paper(c.at));
        item.angle = c.angle;
        item.height = c.charSize[0];
        item.text = c.text.c_str();
        sink(&item, context);
        break;
    }
    }
}

void WalkSegment(const model::Segment& segment, VekViewSink sink, void* context)
{
    const Paper paper = PaperOf(segment.frame);
    VekViewItem item = {};
    item.segment = segment.id;
    item.segmentType = segment.type;
    std::vector<model::Primitive> lines;
    for (const Element& e : segment.elements)
        WalkElement(e, paper, item, lines, sink, context);
}

} // namespace

extern "C" {

VEKAPI void VekHostWalkDrawing(VekViewSink sink, void* context)
{
    for (const auto& [id, segment] : model::Open().segments)
        WalkSegment(segment, sink, context);
}

VEKAPI void VekHostWalkDrawingShare(int share, int shares, VekViewSink sink, void* context)
{
    const auto& segments = model::Open().segments;
    if (shares < 1 || share < 0 || share >= shares)
        return;
    size_t elements = 0;
    // The extra 1 gives a segment without elements a weight too, so no two segments start at the
    // same position. Segments of 3, 0 and 5 elements weigh 4, 1 and 6 and start at 0, 4 and 5.
    for (const auto& entry : segments)
        elements += entry.second.elements.size() + 1;
    // Share k takes the segments that start in the k-th part of all elements.
    const size_t from = elements * static_cast<size_t>(share) / static_cast<size_t>(shares);
    // The end of one share is computed exactly as the start of the next, so each segment falls
    // into exactly one share as long as the drawing doesn't change between the calls. With a total
    // of 11 and two shares, the ranges are 0 to 5 and 5 to 11: the first share takes the segments
    // at 0 and 4, the second the one at 5.
    const size_t to = elements * (static_cast<size_t>(share) + 1) / static_cast<size_t>(shares);
    size_t at = 0;
    for (const auto& [id, segment] : segments) {
        if (at >= to)
            break;
        // A segment is never split: one that starts before the range belongs to an earlier share,
        // even if its elements reach into this one.
        if (at >= from)
            WalkSegment(segment, sink, context);
        at += segment.elements.size() + 1;
    }
}

VEKAPI int VekHostWalkChanges(void (*changed)(int segment, void* context), VekViewSink sink, void* context)
{
    model::Changes changes = model::TakeChanges();
    // Neither callback has run at this point; 1 tells the caller that the list of segments doesn't
    // describe the change.
    if (changes.everything)
        return 1;
    // All changed ids are reported before any shape is sent, so the receiver can drop old shapes
    // first without losing new ones.
    if (changed)
        for (int id : changes.segments)
            changed(id, context);
    if (sink)
        for (int id : changes.segments) {
            // A changed id may no longer be in the drawing; it has then been reported above but
            // gets no shapes.
            auto it = model::Open().segments.find(id);
            if (it != model::Open().segments.end())
                WalkSegment(it->second, sink, context);
        }
    return 0;
}

VEKAPI void VekHostWalkPreview(VekViewSink sink, void* context)
{
    for (const auto& [id, segment] : model::Open().previews)
        WalkSegment(segment, sink, context);
}

VEKAPI void VekHostGetViewState(VekViewState* state)
{
    if (!state)
        return;
    const model::Drawing& d = model::Open();
    state->scale = d.scale;
    state->frameScale = d.frameScale;
    for (size_t f = 0; f < 2; ++f) {
        state->origins[f][0] = d.origins[f].x;
        state->origins[f][1] = d.origins[f].y;
    }
    state->paper[0] = d.paper.x;
    state->paper[1] = d.paper.y;
    state->currentFrame = d.currentFrame;
    // Without a zoom the four values are zero, so hasZoom must be checked before they are used.
    state->hasZoom = d.zoom ? 1 : 0;
    for (size_t i = 0; i < 4; ++i)
        state->zoom[i] = d.zoom ? (*d.zoom)[i] : 0.0;
    state->display[0] = d.display.x;
    state->display[1] = d.display.y;
}

}
