// Sgm: searching, creating, deleting and moving segments.
#include <algorithm>
#include <cmath>

#include "host/VekLib.h"
#include "model/geometry.h"
#include "model/model.h"
#include "protocol/work_count.h"

using model::Open;

namespace {

// Puts into the list the permanent segments of the current frame that have at least one element
// the filter accepts, in ascending number. Previews live in a map of their own and are not
// searched. No filter, like no match, leaves the list empty and counts as failure.
int Search(VekFilterFunc filter, int list)
{
    if (!model::ValidList(list))
        return VEK_FAILURE;
    std::vector<int> found;
    if (filter) {
        const int frame = Open().currentFrame;
        for (const auto& [id, segment] : Open().segments) {
            if (segment.frame != frame)
                continue;
            for (const model::Element& element : segment.elements) {
                // The filter is the host's callback and runs inside this walk, so it must not
                // delete the segment at hand or change its elements. The first accepted element
                // settles the matter, which keeps each segment in the list once.
                if (filter(element.id)) {
                    found.push_back(id);
                    break;
                }
            }
            NoteHostWork();
        }
    }
    // Filled only after the walk, so a filter that reads this list still sees the previous result.
    model::ResultList(list) = std::move(found);
    return model::ResultList(list).empty() ? VEK_FAILURE : VEK_OK;
}

// The segments of a result list that still exist.
std::vector<model::Segment*> LiveSegments(int list)
{
    // The pointers hold only until a segment is deleted; use them within the same call.
    std::vector<model::Segment*> segments;
    for (int id : model::ResultList(list))
        if (model::Segment* segment = model::FindSegment(id))
            segments.push_back(segment);
    return segments;
}

// Moves the segments of `list` that `pick` accepts by the similarity, and into `frame` unless it
// is 0; none move when a coordinate would not be finite. The moved ones go to result list `out`.
template <typename Pick>
int MoveSegments(int list, const model::Similarity& move, int out, Pick pick, int frame)
{
    if (!model::ValidList(list) || !model::ValidList(out))
        return VEK_FAILURE;
    std::vector<model::Segment*> segments = LiveSegments(list);
    segments.erase(std::remove_if(segments.begin(), segments.end(),
                                  [&](model::Segment* s) { return !pick(*s); }),
                   segments.end());
    // All new geometry is worked out on copies first. A failure on the last element of the last
    // segment therefore leaves the drawing and both lists as they were. A segment listed twice is
    // still moved once, since both copies start from its old elements.
    std::vector<std::vector<model::Element>> moved;
    for (model::Segment* segment : segments) {
        moved.push_back(segment->elements);
        for (model::Element& element : moved.back())
            if (!model::TransformElement(element, move))
                return VEK_FAILURE;
    }
    // Collected apart so that out may be the same list as the input. An input list with nothing to
    // move gives an empty out and success.
    std::vector<int> ids;
    for (size_t i = 0; i < segments.size(); ++i) {
        segments[i]->elements = std::move(moved[i]);
        if (frame)
            segments[i]->frame = frame;
        ids.push_back(segments[i]->id);
        // Previews are never saved, so moving one does not make the drawing modified.
        if (!segments[i]->transient)
            Open().modified = true;
        model::NoteSegmentChanged(*segments[i]);
    }
    model::ResultList(out) = std::move(ids);
    return VEK_OK;
}

} // namespace

extern "C" {

VEKAPI int VekSgmSearchSegment(int mode, VekFilterFunc filter, int list)
{
    (void)mode;
    return Search(filter, list);
}

VEKAPI int VekSgmSearchSegment2(int mode, VekFilterFunc filter, int list)
{
    (void)mode;
    return Search(filter, list);
}

VEKAPI int VekSgmGetType(int segment)
{
    const model::Segment* s = model::FindSegment(segment);
    return s ? s->type : VEK_FAILURE;
}

VEKAPI int VekSgmHasAttribute(int segment, int attribute)
{
    const model::Segment* s = model::FindSegment(segment);
    if (!s)
        return VEK_FAILURE;
    // Gives 1 or 0 for a segment that exists; an unknown number is told apart by VEK_FAILURE.
    return std::find(s->attributes.begin(), s->attributes.end(), attribute) != s->attributes.end();
}

VEKAPI int VekSgmGetHeadElementId(int segment)
{
    const model::Segment* s = model::FindSegment(segment);
    return s && !s->elements.empty() ? s->elements.front().id : VEK_FAILURE;
}

VEKAPI int VekSgmGetElementCount(int segment)
{
    const model::Segment* s = model::FindSegment(segment);
    return s ? static_cast<int>(s->elements.size()) : VEK_FAILURE;
}

VEKAPI int VekSgmCreateSegment(int type, int flag)
{
    if (type < VEK_SEGMENT_FIGURE || type > VEK_SEGMENT_COMMENT ||
        (flag != VEK_SEGMENT_PERMANENT && flag != VEK_SEGMENT_TRANSIENT))
        return VEK_FAILURE;
    model::Segment segment;
    segment.type = type;
    // The frame is fixed at creation from the current one; a later change of the current frame
    // does not move the segment.
    segment.frame = Open().currentFrame;
    segment.transient = flag == VEK_SEGMENT_TRANSIENT;
    if (!segment.transient)
        Open().modified = true;
    return model::AddSegment(std::move(segment)).id;
}

VEKAPI int VekSgmDeleteSegment(int segment)
{
    const model::Segment* s = model::FindSegment(segment);
    if (!s)
        return VEK_FAILURE;
    // The flag has to be read before the deletion, after which s points at nothing.
    if (!s->transient)
        Open().modified = true;
    model::DeleteSegment(segment);
    return VEK_OK;
}

VEKAPI int VekSgmEditSegment2(int list, VekPoint base, VekPoint target, double angle,
                              double factor, int flag, int out)
{
    (void)flag;
    for (double v : {base.x, base.y, target.x, target.y, angle, factor})
        if (!std::isfinite(v))
            return VEK_FAILURE;
    const model::Similarity move{{base.x, base.y}, {target.x, target.y}, angle, factor};
    // Frame 0 tells MoveSegments to leave each segment in the frame it is in.
    return MoveSegments(list, move, out, [](const model::Segment&) { return true; }, 0);
}

VEKAPI int VekSgmMoveFrame(int list, int flag, int count, int out)
{
    (void)flag;
    (void)count;
    // Same place on paper with origins at 0: c_title x frameScale = c_figure x scale.
    const double k = Open().frameScale / Open().scale;
    // A scale of 0 makes the ratio infinite or NaN and is refused here. With a frame scale of 1
    // and a figure scale of 0.5, k is 2: a title coordinate of 10 becomes 20, and 20 x 0.5 is
    // again 10 mm on paper.
    if (!std::isfinite(k))
        return VEK_FAILURE;
    const model::Similarity move{{0.0, 0.0}, {0.0, 0.0}, 0.0, k};
    // Segments of the list that are already in the figure frame are neither moved nor named in
    // out.
    return MoveSegments(
        list, move, out, [](const model::Segment& s) { return s.frame == model::kTitleFrame; },
        model::kFigureFrame);
}

} // extern "C"
