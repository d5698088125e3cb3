// The drawing as the window shows it: the shapes of the open drawing (or of its preview) on
// paper, taken from the host's view walk, sorted into a grid of cells so that a repaint only
// visits what is on screen. It follows the host's record of changes segment by segment and says
// which paper looks different afterwards. Where a cell is only a few pixels wide on screen, its
// short shapes are drawn as the density of their ink (kept per cell as it changes), its long
// ones as lines. The painter draws; the sheet chooses what to draw.
#pragma once

#include "canvas.h"
#include "cell_block.h"
#include "chunk_list.h"
#include "model/host_view_api.h"
#include "painter.h"
#include "view_transform.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where a line lies on paper.
inline PaperBox LineBox(const SheetLine& line)
{
    PaperBox box;
    box.Add(line.x1, line.y1);
    box.Add(line.x2, line.y2);
    return box;
}

class Sheet {
public:
    // Reads all the shapes that walk hands over (VekHostWalkDrawing, VekHostWalkPreview).
    void Read(void (*walk)(VekViewSink, void*), bool preview);
    // Reads the open drawing as Read(&VekHostWalkDrawing, false) does, its shares in threads
    // (VekHostWalkDrawingShare). Nothing may change the drawing meanwhile.
    void ReadDrawing();
    // Follows what changed in the open drawing since the last Read or Update
    // (VekHostWalkChanges): drops the shapes of the changed segments and reads them again. Returns
    // the paper that looks different, or a box with `any` false when nothing does; reads
    // everything again (and returns the whole extent) when the host says everything changed or
    // the drawing grew far beyond the grid.
    PaperBox Update();
    bool Empty() const { return count_ == 0; }
    const PaperBox& Extent() const { return extent_; }
    const std::wstring& Text(int index) const { return texts_[static_cast<size_t>(index)]; }
    size_t ShapeCount() const { return count_; }

    // Draws the shapes that lie in clip (paper) onto the canvas. Where a cell of the grid is
    // only a few pixels wide, its short shapes are drawn as the density of their ink (lighter
    // where a hatching or small texts are), its long ones as lines.
    void Draw(Canvas& canvas, const ViewTransform& view, const PaperBox& clip) const;

    using Line = SheetLine;
    using Kind = ShapeKind;
    using Shape = SheetShape;

    static constexpr int kSketch = kSketchSamples; // ink density samples along each side of a cell
    static constexpr int kCoarse = 4;  // ... and in the sketch for cells of a few pixels
    static constexpr size_t kLists = 4; // of a cell: short lines, short shapes, long lines, long shapes

private:
    template <typename T>
    using CellList = std::vector<T, CellAllocator<T>>;
    struct Cell {
        PaperBox box;
        CellList<Line> lines;
        CellList<Shape> shapes;
        CellList<Line> longLines;   // at least a cell long: drawn even where the cell is small
        CellList<Shape> longShapes;
        float coarse[kCoarse * kCoarse] = {}; // its ink (InkOf) in fewer, larger parts
        bool beyond = false; // holds short shapes that lie beyond the grid (added since it was made)
    };
    // Shapes taken from the host, not yet in cells: runs of them, read in threads (a cache line
    // of its own each, since every shape taken updates its run).
    struct alignas(64) Taken {
        bool preview = false;
        int segment = 0;  // the segment whose shapes are being taken
        int textBase = 0; // the index in texts_ of its first text
        ChunkList<Line> lines;
        ChunkList<Shape> shapes;
        ChunkList<PaperBox> boxes; // of shapes
        std::wstring textChars;      // the texts taken, one after another
        std::vector<size_t> textEnds; // where each ends in textChars
        PaperBox extent; // of lines and shapes
        void Take(const VekViewItem& item);
        void AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide);
        void AddShape(Shape shape, const PaperBox& box);
        void AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                     std::wstring_view text);
        void AddDimension(const VekViewItem& item, Ink ink);
    };
    void Clear(bool preview);
    // Numbers the texts of the runs taken and moves them into texts_; the extent of them all.
    PaperBox TakeTexts();
    void Place(const PaperBox& extent);
    size_t TakenCount() const;
    void Grid(const PaperBox& extent, size_t shapes);
    size_t CellOf(double x, double y) const
    {
        int c = static_cast<int>(std::clamp((x - originX_) / cellSize_, 0.0, columns_ - 1.0));
        int r = static_cast<int>(std::clamp((y - originY_) / cellSize_, 0.0, rows_ - 1.0));
        return static_cast<size_t>(r) * columns_ + c;
    }
    bool Beyond(double x, double y) const
    {
        return x < originX_ || y < originY_ || x > originX_ + columns_ * cellSize_ || y > originY_ + rows_ * cellSize_;
    }
    // Puts the shapes taken since into their cells, in threads where they are many.
    void Distribute();
    // ... where they are few (a command's changes, a preview): by the cells they reach.
    void DistributeFew();
    // The steps of Distribute for many, on what they share.
    struct Placing;
    void CountRuns(Placing& placing) const;
    void SizeLists(Placing& placing);
    void CopyRuns(Placing& placing);
    void AddToCells(Placing& placing);
    // What the shapes added to cells cover, and the cells of their segments.
    struct Added {
        PaperBox changed;
        std::vector<std::pair<int, uint32_t>> held; // (segment, cell)
        std::vector<int> segments;                  // of the cell at hand
    };
    // Adds the cell's shapes from `from` on (by list) to its box and ink and notes their
    // segments; shapeBoxes and longShapeBoxes are the boxes of its new shapes, list by list.
    void AddToCell(size_t index, const uint32_t* from, const PaperBox* shapeBoxes, const PaperBox* longShapeBoxes,
                   Added& added);
    void Pool(const std::vector<Added>& added);
    // A shape's slot: its cell and the list of the cell it goes to (cell * kLists + list).
    size_t SlotOfLine(const Line& line) const;
    size_t SlotOfShape(const Shape& shape, const PaperBox& box) const;
    void Drop(int segment);
    // The cell's box and ink again from its members.
    void Refresh(Cell& cell, size_t index);
    // Ink of the cell's short lines (and the like): mm by sample of the cell, kSketch x kSketch.
    float* InkOf(size_t index) { return ink_.get() + index * kSketch * kSketch; }
    const float* InkOf(size_t index) const { return ink_.get() + index * kSketch * kSketch; }
    void AddInk(size_t index, double x1, double y1, double x2, double y2, double weight);
    void AddInkOf(size_t index, const Shape& shape);
    void Coarsen(Cell& cell, size_t index) const;

    bool preview_ = false;
    std::vector<std::wstring> texts_;
    PaperBox extent_;
    PaperBox changed_;     // while updating: what the dropped and the new shapes cover
    size_t count_ = 0;
    // The grid over the extent at the last Read: square cells of cellSize_ mm from origin_.
    double originX_ = 0.0, originY_ = 0.0, cellSize_ = 1.0;
    int columns_ = 0, rows_ = 0;
    // The room the cells' lists of the last read were carved from.
    std::shared_ptr<CellBlock> lineBlock_, shapeBlock_, longLineBlock_, longShapeBlock_;
    std::vector<Cell> cells_;
    std::unique_ptr<float[]> ink_; // the cells' ink, kSketch x kSketch samples each
    // The cells that hold each segment's shapes: spans_[segment] = (first, count) in cellPool_.
    std::vector<uint32_t> cellPool_;
    std::vector<std::pair<uint32_t, uint32_t>> spans_;
    size_t readCount_ = 0; // shapes at the last Read
    std::vector<Taken> taken_;
};
