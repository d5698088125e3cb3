/*
 * Changes what a view shows by moving only its scale and centre, from which the header's
 * conversions work out every position.
 */
#include "view_transform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFitMargin = 0.04; // of the view, on every side
constexpr double kMinPixelsPerMm = 1e-6;
constexpr double kMaxPixelsPerMm = 1e5;

} // namespace

PaperBox ViewTransform::Visible() const
{
    PaperBox box;
    // Screen y runs down, so these corners arrive with y reversed; Add sorts them.
    box.Add(PaperX(0), PaperY(0));
    box.Add(PaperX(width), PaperY(height));
    return box;
}

void ViewTransform::Fit(const PaperBox& box)
{
    if (!box.any) return;
    // Keeps a flat or single-point box from dividing by zero.
    double w = std::max(box.x1 - box.x0, 1e-3);
    double h = std::max(box.y1 - box.y0, 1e-3);
    double usable = 1.0 - 2.0 * kFitMargin;
    pixelsPerMm = std::clamp(std::min(width * usable / w, height * usable / h), kMinPixelsPerMm,
                             kMaxPixelsPerMm);
    centreX = (box.x0 + box.x1) / 2.0;
    centreY = (box.y0 + box.y1) / 2.0;
}

void ViewTransform::ZoomAbout(double sx, double sy, double factor)
{
    double px = PaperX(sx);
    double py = PaperY(sy);
    pixelsPerMm = std::clamp(pixelsPerMm * factor, kMinPixelsPerMm, kMaxPixelsPerMm);
    // Solves PaperX(sx) == px for the centre, using the scale after clamping so the point holds
    // even at the limits.
    centreX = px - (sx - width / 2.0) / pixelsPerMm;
    centreY = py + (sy - height / 2.0) / pixelsPerMm;
}

void ViewTransform::Pan(double dx, double dy)
{
    centreX -= dx / pixelsPerMm;
    centreY += dy / pixelsPerMm;
}
