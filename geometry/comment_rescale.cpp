#include "geometry/rescale.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "host/VekLib.h"

namespace {

constexpr int kPlacementShifted = 3;

// Byte offsets of the size fields of comment kinds 35 to 39, ended by 0.
constexpr size_t kFields35[] = {120, 128, 136, 152, 160, 176, 0};
constexpr size_t kFields36[] = {104, 120, 128, 144, 0};
constexpr size_t kFields37[] = {136, 144, 184, 192, 0};
constexpr size_t kFields39[] = {200, 208, 216, 232, 240, 256, 264, 0};

const size_t* SizeFieldsOfKind(int kind)
{
    switch (kind) {
    case 35: return kFields35;
    case 36: return kFields36;
    case 37: case 38: return kFields37;
    case 39: return kFields39;
    default: return nullptr;
    }
}

bool CommentUnreadable()
{
    VekMsgPutErrorMessage(L"주기정보를 확인할수 없습니다.(error:1)");
    return false;
}

// Creates one line as a comment segment of its own; the segment number, or -1.
int CreateLineSegment(const VekCommentRecord& line)
{
    const int segment = VekSgmCreateSegment(VEK_SEGMENT_COMMENT, VEK_SEGMENT_PERMANENT);
    if (segment == VEK_FAILURE) return VEK_FAILURE;
    const int element = VekCmtCreateNormal(segment, &line);
    if (element == VEK_FAILURE) {
        VekSgmDeleteSegment(segment);
        return VEK_FAILURE;
    }
    VekCmtSetCharSize(element, line.charSize);
    return segment;
}

// Replaces a multi-line text (one element per line) by one segment per line, with the sizes and
// the line step scaled. Every line is read before anything changes, and the given segment goes
// only once all its lines stand anew: a failure leaves the text as it was.
bool RebuildLines(int segment, int first, const VekCommentRecord& head, int count, double factor)
{
    std::vector<VekCommentRecord> lines{head};
    for (int e = VekElmGetNextElementId(first); e != VEK_FAILURE; e = VekElmGetNextElementId(e)) {
        VekCommentRecord line;
        if (VekCmtGetComment(e, &line) == VEK_FAILURE) return CommentUnreadable();
        lines.push_back(line);
    }

    VekCommentRecord& top = lines.front();
    if (top.placement == kPlacementShifted) top.y += count * (top.charSize[3] + top.charSize[0]);
    for (double& size : top.charSize) size *= factor;
    const double step = top.charSize[3];

    // Each line goes at one step from the previous one, at right angles below its own direction.
    const double pi = 4.0 * std::atan(1.0);
    VekPoint previous = {top.x, top.y};
    for (size_t i = 1; i < lines.size(); ++i) {
        VekCommentRecord& line = lines[i];
        line.charSize[3] = step;
        for (int k = 0; k < 3; ++k) line.charSize[k] *= factor;
        const double t = pi * 0.5 + pi + line.angle;
        line.x = std::cos(t) * step + previous.x;
        line.y = std::sin(t) * step + previous.y;
        previous = VekPoint{line.x, line.y};
    }

    std::vector<int> created;
    for (const VekCommentRecord& line : lines) {
        const int made = CreateLineSegment(line);
        if (made == VEK_FAILURE) {
            for (int s : created) VekSgmDeleteSegment(s);
            return CommentUnreadable();
        }
        created.push_back(made);
    }
    VekSgmDeleteSegment(segment);
    return true;
}

} // namespace

bool RescaleComment(int segment, double factor)
{
    const int first = VekSgmGetHeadElementId(segment);
    VekCommentRecord head;
    if (VekCmtGetComment(first, &head) == VEK_FAILURE) return CommentUnreadable();

    if (const size_t* fields = SizeFieldsOfKind(head.kind)) {
        VekCommentRecord record;
        if (VekCmtGetComment(first, &record) == VEK_FAILURE) return CommentUnreadable();
        for (; *fields != 0; ++fields) *VekCmtField(&record, *fields) *= factor;
        VekCmtAmendComment(first, &record);
        return true;
    }
    if (head.kind != VEK_ELEMENT_COMMENT) return true;

    const int count = VekSgmGetElementCount(segment);
    if (count < 1) return true;
    if (count == 1) {
        for (double& size : head.charSize) size *= factor;
        VekCmtAmendComment(first, &head);
        return true;
    }
    return RebuildLines(segment, first, head, count, factor);
}
