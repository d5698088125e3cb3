// The painter of one repaint: draws the shapes of a sheet onto a canvas at a view, with the look
// of the SVG rendering (figure lines 0.35 mm, dimensions and previews thinner, dashes in paper
// mm, texts in NanumGothic). Shapes smaller than a pixel are dotted, thin strokes take the
// canvas's own anti-aliased lines, wide ones a GDI+ pen. Whatever it hands GDI+ is cut to the
// view first (lines, fills) or walked only where it can be seen (arcs and circles, as chords),
// so that no zoom gives GDI+ a curve or a far-off coordinate. It draws what it is given and
// decides nothing about which shapes a repaint needs: that is the sheet's.
#pragma once

#include "canvas.h"
#include "view_transform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class Ink : uint8_t { Figure, Dimension, Preview };

// Colours as the canvas keeps them (0xRRGGBB).
uint32_t InkColour(Ink ink);

// A straight line on paper.
struct SheetLine {
    double x1, y1, x2, y2;
    int segment;
    Ink ink;
    uint8_t style;
    bool wide;
};

enum class ShapeKind : uint8_t { Circle, Arc, Dot, Triangle, Text };

// Any other shape on paper.
struct SheetShape {
    ShapeKind kind;
    Ink ink;
    uint8_t style;
    bool wide;    // Text: centred on its point
    double d[6];  // Circle cx cy r; Arc cx cy r start sweep; Dot x y; Triangle 3 points;
                  // Text x y angle height
    int text = -1;
    int segment = 0;
};

constexpr double kCapHeight = 0.72; // cap height of the font, in em
constexpr double kDotRadius = 0.4;  // mm
// The widest square on screen (pixels) that Sketch fills, and its most samples along a side.
constexpr double kSketchPixels = 24.0;
constexpr int kSketchSamples = 16;
constexpr int kMaxDashParts = 4; // as many as a line style has at most

// How far (pixels) the ink of any stroke reaches beyond its centreline at the zoom: half the
// widest pen, its anti-aliasing and round caps.
double InkReach(double pixelsPerMm);

// A text's advance in em, roughly: narrow Latin, full-width Hangul and CJK.
double TextWidthEm(std::wstring_view text);

// One repaint: the pens, brushes and fonts it needs, made once. texts are the texts that
// SheetShape::text indexes.
class Painter {
public:
    Painter(Canvas& canvas, const ViewTransform& view, const std::vector<std::wstring>& texts)
        : canvas_(canvas), view_(view), texts_(texts), k_(view.pixelsPerMm) {}
    ~Painter() { canvas_.Graphics().Flush(Gdiplus::FlushIntentionSync); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void DrawLine(const SheetLine& line);
    void DrawShape(const SheetShape& shape);
    // Far views draw the long lines lighter too, so that close lines do not merge into black.
    void SetFar(bool distant);
    // A cell's ink density (samples x samples, mm of line by sample) over its square on paper,
    // at most kSketchPixels wide on screen.
    void Sketch(const float* ink, int samples, double x0, double y0, double size);
    // InkReach at the view's zoom.
    double Reach() const { return InkReach(k_); }

private:
    using Line = SheetLine;
    using Shape = SheetShape;
    float X(double x) const { return static_cast<float>(view_.ScreenX(x)); }
    float Y(double y) const { return static_cast<float>(view_.ScreenY(y)); }
    double WidthPixels(bool wide) const;
    // How far beyond the view lines are cut and curves walked: the ends there never show.
    double Margin() const;
    Gdiplus::Pen& PenOf(Ink ink, bool wide);
    // The dash pattern of the line style in pixels, dash first (a solid line: one part); returns
    // its number of parts.
    int DashPattern(int style, double* pattern) const;
    void Piece(Ink ink, bool wide);
    Gdiplus::SolidBrush& BrushOf(Ink ink);
    Gdiplus::Font& FontOfSize(float pixels);
    bool ClipToView(double x1, double y1, double x2, double y2, double& t0, double& t1) const;
    void CurveRuns(double cx, double cy, double r, double start, double sweep);
    void Curve(const Shape& shape, double cx, double cy, double r, double start, double sweep);
    void FillClipped(std::vector<Gdiplus::PointF> polygon, Ink ink);
    void Stroke(const Gdiplus::PointF* points, size_t count, Ink ink, bool wide, int style, double phase);
    void Text(const Shape& shape);
    void Outline(const Shape& shape, const std::wstring& text, double em, float sx, float sy, double angle);

    Canvas& canvas_;
    const ViewTransform& view_;
    const std::vector<std::wstring>& texts_;
    double k_;
    std::map<int, std::unique_ptr<Gdiplus::Pen>> pens_;
    std::map<int, std::unique_ptr<Gdiplus::SolidBrush>> brushes_;
    float strength_ = 1.0f;
    std::vector<Gdiplus::PointF> runs_; // CurveRuns: the points
    std::vector<size_t> runStarts_;     // where each run starts in runs_
    std::vector<Gdiplus::PointF> piece_; // Stroke: the dash being drawn
    std::vector<double> runPhases_;     // how far (pixels) along the curve each run starts
};
