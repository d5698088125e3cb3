// Where paper lies in the drawing window: a scale in pixels per millimetre and the paper point at
// the centre of the view. Paper y points up, screen y down.
#pragma once

#include <algorithm>
#include <cmath>

struct PaperBox {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool any = false;

    void Add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void Add(const PaperBox& other)
    {
        if (!other.any) return;
        Add(other.x0, other.y0);
        Add(other.x1, other.y1);
    }
    bool Intersects(const PaperBox& other) const
    {
        return any && other.any && x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
    }
};

struct ViewTransform {
    int width = 1;
    int height = 1;
    double pixelsPerMm = 1.0;
    double centreX = 0.0;
    double centreY = 0.0;

    double ScreenX(double x) const { return width / 2.0 + (x - centreX) * pixelsPerMm; }
    double ScreenY(double y) const { return height / 2.0 - (y - centreY) * pixelsPerMm; }
    double PaperX(double sx) const { return centreX + (sx - width / 2.0) / pixelsPerMm; }
    double PaperY(double sy) const { return centreY - (sy - height / 2.0) / pixelsPerMm; }
    // The paper that the view shows.
    PaperBox Visible() const;

    // Shows the whole box with a margin.
    void Fit(const PaperBox& box);
    // Zooms by factor, keeping the paper point under the screen point (sx, sy) in its place.
    void ZoomAbout(double sx, double sy, double factor);
    // Moves the paper by (dx, dy) pixels on screen.
    void Pan(double dx, double dy);
};
