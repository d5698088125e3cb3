// Env: frames, origins, scales and the view of the open drawing.
#include <cmath>

#include "host/VekLib.h"
#include "model/model.h"

using model::Open;

namespace {

bool Finite(VekPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Frames count from 1, the array from 0. The result refers into the open drawing, so assigning to
// it moves the origin.
model::Vec2& CurrentOrigin()
{
    return Open().origins[static_cast<size_t>(Open().currentFrame - 1)];
}

} // namespace

extern "C" {

VEKAPI int VekEnvSetFrame(int frame)
{
    // CurrentOrigin uses the frame as an index without checking it, so other values must be
    // stopped here.
    if (frame != VEK_FRAME_FIGURE && frame != VEK_FRAME_TITLE)
        return VEK_FAILURE;
    Open().currentFrame = frame;
    return VEK_OK;
}

VEKAPI int VekEnvGetCurrentFrame(void)
{
    return Open().currentFrame;
}

VEKAPI int VekEnvGetOriginPosition(VekPoint* origin)
{
    if (!origin)
        return VEK_FAILURE;
    origin->x = CurrentOrigin().x;
    origin->y = CurrentOrigin().y;
    return VEK_OK;
}

VEKAPI int VekEnvMoveOriginPosition(VekPoint origin)
{
    if (!Finite(origin))
        return VEK_FAILURE;
    model::Vec2& current = CurrentOrigin();
    // Moving the origin to where it is already succeeds without marking the drawing modified or
    // noting a change.
    if (current.x != origin.x || current.y != origin.y) {
        current = model::Vec2{origin.x, origin.y};
        Open().modified = true;
        model::NoteEverythingChanged();
    }
    return VEK_OK;
}

// The offset adds up over calls: (10, 5) given twice shifts the view by (20, 10). Unlike the
// origin, the view does not mark the drawing modified.
VEKAPI int VekEnvMoveDisplayPosition(VekPoint offset)
{
    if (!Finite(offset))
        return VEK_FAILURE;
    Open().display.x += offset.x;
    Open().display.y += offset.y;
    return VEK_OK;
}

VEKAPI double VekEnvGetScale(void)
{
    return Open().scale;
}

VEKAPI int VekEnvSetScale(double scale)
{
    if (!std::isfinite(scale) || !(scale > 0.0))
        return VEK_FAILURE;
    // As with the origin, only a different scale counts as a change; everything is then noted as
    // changed, not a single segment.
    if (Open().scale != scale) {
        Open().scale = scale;
        Open().modified = true;
        model::NoteEverythingChanged();
    }
    return VEK_OK;
}

VEKAPI double VekEnvGetFrameScale(void)
{
    return Open().frameScale;
}

VEKAPI int VekEnvGetPaperSize(double* width, double* height)
{
    // Both pointers are checked before either is written, so a failure leaves the caller's values
    // alone.
    if (!width || !height)
        return VEK_FAILURE;
    *width = Open().paper.x;
    *height = Open().paper.y;
    return VEK_OK;
}

} // extern "C"
