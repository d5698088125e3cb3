// The drawing as the window paints it: the shapes of the open drawing (or of its preview) on
// paper, sorted into a grid of cells so that a repaint only visits what is on screen, and drawn
// with the look of the SVG rendering. Shapes smaller than a pixel are dotted, short lines take
// a fast anti-aliased path, the rest is drawn with GDI+.
#pragma once

#include "canvas.h"
#include "model/host_view_api.h"
#include "view_transform.h"

#include <cstdint>
#include <string>
#include <vector>

enum class Ink : uint8_t { Figure, Dimension, Preview };

class Sheet {
public:
    // Reads the shapes that walk hands over (VekHostWalkDrawing, VekHostWalkPreview).
    void Read(void (*walk)(VekViewSink, void*), bool preview);
    bool Empty() const { return lines_.empty() && shapes_.empty(); }
    const PaperBox& Extent() const { return extent_; }
    const std::wstring& Text(int index) const { return texts_[static_cast<size_t>(index)]; }
    size_t ShapeCount() const { return lines_.size() + shapes_.size(); }

    // Draws the shapes that lie in clip (paper) onto the canvas.
    void Draw(Canvas& canvas, const ViewTransform& view, const PaperBox& clip) const;

    struct Line {
        float x1, y1, x2, y2;
        Ink ink;
        uint8_t style;
        bool wide;
    };
    enum class Kind : uint8_t { Circle, Arc, Dot, Triangle, Text };
    struct Shape {
        Kind kind;
        Ink ink;
        uint8_t style;
        bool wide;    // Text: centred on its point
        float d[6];   // Circle cx cy r; Arc cx cy r start sweep; Dot x y; Triangle 3 points;
                      // Text x y angle height
        int text = -1;
    };

private:
    struct Cell {
        PaperBox box;
        uint32_t lineBegin = 0, lineEnd = 0, shapeBegin = 0, shapeEnd = 0;
    };
    void Take(const VekViewItem& item);
    void AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide);
    void AddShape(Shape shape, const PaperBox& box);
    void AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                 const std::wstring& text);
    void AddDimension(const VekViewItem& item, Ink ink);
    void Index();

    bool preview_ = false;
    std::vector<Line> lines_;
    std::vector<Shape> shapes_;
    std::vector<PaperBox> shapeBoxes_; // while reading only
    std::vector<std::wstring> texts_;
    PaperBox extent_;
    std::vector<Cell> cells_;
};

// Colours as the canvas keeps them (0xRRGGBB).
uint32_t InkColour(Ink ink);
