/*
 * Turns the host's walk of shapes into a grid of cells, keeps that grid in step with edits and
 * draws from it. A full read runs Clear, the walk into taken_, TakeTexts, Grid and Distribute, in
 * that order: the ink of a text looks up texts_, and a shape's slot depends on the grid's
 * measures. An update drops the changed segments' shapes through spans_ and cellPool_, then
 * distributes the new ones into the standing grid or falls back to a full read. Drawing changes
 * none of this: it picks cells by their boxes and chooses between shapes and ink sketches.
 */
#include "sheet.h"

#include "work_threads.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bounds the ink too: 256 x 256 cells of 16 x 16 floats take 64 MB.
constexpr int kGridCells = 256;      // along the longer side of the extent
constexpr double kCoarsePixels = 6.0; // cells narrower than this on screen show their coarse sketch

using Line = Sheet::Line;
using Shape = Sheet::Shape;
using Kind = Sheet::Kind;

// Where a shape lies on paper (a text roughly, from its height and length).
PaperBox ShapeBox(const Shape& shape, const Sheet& sheet)
{
    const double* d = shape.d;
    PaperBox box;
    switch (shape.kind) {
    case Kind::Circle:
    // An arc gets the box of its full circle, so it may be visited where it has no ink but is not
    // missed.
    case Kind::Arc:
        box.Add(d[0] - d[2], d[1] - d[2]);
        box.Add(d[0] + d[2], d[1] + d[2]);
        break;
    case Kind::Dot:
        box.Add(d[0] - kDotRadius, d[1] - kDotRadius);
        box.Add(d[0] + kDotRadius, d[1] + kDotRadius);
        break;
    case Kind::Triangle:
        for (int c = 0; c < 3; ++c) box.Add(d[2 * c], d[2 * c + 1]);
        break;
    case Kind::Text: {
        // The height is that of the capitals, so dividing by kCapHeight gives the em: 3.6 mm makes
        // 5 mm. The reach goes out in all four directions because the text may stand at any angle.
        double reach = d[3] / kCapHeight * (TextWidthEm(sheet.Text(shape.text)) + 1.0);
        box.Add(d[0] - reach, d[1] - reach);
        box.Add(d[0] + reach, d[1] + reach);
        break;
    }
    }
    return box;
}

} // namespace

// Leaves extent_, ink_ and the grid's measures as they were; Place renews them at the end of the
// same read.
void Sheet::Clear(bool preview)
{
    preview_ = preview;
    texts_.clear();
    cells_.clear();
    cellPool_.clear();
    spans_.clear();
    taken_.clear();
    count_ = 0;
}

void Sheet::Read(void (*walk)(VekViewSink, void*), bool preview)
{
    Clear(preview);
    taken_.resize(1);
    taken_[0].preview = preview;
    // The sink is a plain function pointer, so the run travels as its context; taken_ must not be
    // resized while the walk holds that address.
    walk([](const VekViewItem* item, void* context) { static_cast<Taken*>(context)->Take(*item); }, &taken_[0]);
    Place(TakeTexts());
}

void Sheet::ReadDrawing()
{
    Clear(false);
    const unsigned runs = WorkThreads();
    // Sized before the threads start: each then fills only its own run, without locks.
    taken_.resize(runs);
    InThreads(runs, runs, [&](size_t run) {
        VekHostWalkDrawingShare(static_cast<int>(run), static_cast<int>(runs),
                                [](const VekViewItem* item, void* context) { static_cast<Taken*>(context)->Take(*item); },
                                &taken_[run]);
    });
    Place(TakeTexts());
}

// Must come before Distribute, which needs the final text numbers to work out the ink of texts.
PaperBox Sheet::TakeTexts()
{
    size_t texts = texts_.size();
    for (const Taken& t : taken_) texts += t.textEnds.size();
    texts_.reserve(texts);
    PaperBox extent;
    for (Taken& t : taken_) {
        // Each run numbered its texts from its own base: from where they now land.
        const int base = static_cast<int>(texts_.size());
        // Two runs that both number from 0, the first with 3 texts: text 2 of the second becomes
        // 5. In an Update the run already starts at texts_.size(), so nothing is renumbered.
        if (base != t.textBase)
            t.shapes.ForEach([&](Shape& shape, size_t) {
                if (shape.kind == Kind::Text) shape.text += base - t.textBase;
            });
        size_t begin = 0;
        for (size_t end : t.textEnds) {
            texts_.emplace_back(t.textChars, begin, end - begin);
            begin = end;
        }
        t.textChars.clear();
        t.textEnds.clear();
        extent.Add(t.extent);
    }
    return extent;
}

void Sheet::Place(const PaperBox& extent)
{
    // TakenCount is read here because Distribute empties taken_.
    Grid(extent, TakenCount());
    Distribute();
    extent_ = extent;
    readCount_ = count_;
}

size_t Sheet::TakenCount() const
{
    size_t n = 0;
    for (const Taken& t : taken_) n += t.lines.size() + t.shapes.size();
    return n;
}

PaperBox Sheet::Update()
{
    struct Walk {
        Sheet* sheet;
        std::vector<int> segments;
    } walk{this, {}};
    taken_.clear();
    taken_.resize(1);
    taken_[0].preview = preview_;
    taken_[0].textBase = static_cast<int>(texts_.size());
    bool everything = VekHostWalkChanges(
        [](int segment, void* context) { static_cast<Walk*>(context)->segments.push_back(segment); },
        [](const VekViewItem* item, void* context) { static_cast<Walk*>(context)->sheet->taken_[0].Take(*item); },
        &walk);
    // Emptied first, since the Distribute of a full read adds to it as well. From here Drop adds
    // what disappears and Distribute what is new.
    changed_ = PaperBox();
    // Has to precede Distribute: the new shapes carry the same segment numbers and would be
    // dropped with the old ones. The texts of dropped shapes stay in texts_ until the next Clear,
    // so the indices of the others hold.
    for (int segment : walk.segments) Drop(segment);
    PaperBox grown = extent_;
    grown.Add(TakeTexts());
    double reach = std::max(grown.x1 - grown.x0, grown.y1 - grown.y0);
    // A quarter of the grown extent is allowed beyond the grid, whose edge cells take such shapes.
    // With a grid from 0 to 100 mm, growing to 120 leaves a slack of 30 and is kept; growing to
    // 140 leaves 35, and 140 > 135 reads again. An empty sheet has no extent, so its first shapes
    // always do.
    bool outgrown = !extent_.any || grown.x0 < originX_ - reach / 4 || grown.y0 < originY_ - reach / 4 ||
                    grown.x1 > originX_ + columns_ * cellSize_ + reach / 4 ||
                    grown.y1 > originY_ + rows_ * cellSize_ + reach / 4;
    // A grid made for far fewer shapes would make its cells crowded: read again, which costs
    // what the shapes added since cost at most.
    const size_t added = TakenCount();
    // After a read of 1000 shapes this takes more than 5024.
    bool crowded = count_ + added > 4 * readCount_ + 1024;
    if (everything || ((outgrown || crowded) && added > 0)) {
        // extent_ still includes the dropped shapes here, so its union with the new extent also
        // covers the paper they leave blank.
        PaperBox before = extent_;
        ReadDrawing();
        before.Add(extent_);
        return before;
    }
    Distribute();
    // Built again from the cells, since a box only grows by Add and dropped shapes may have shrunk
    // the drawing. The grid itself stays where it is.
    extent_ = PaperBox();
    for (const Cell& cell : cells_) extent_.Add(cell.box);
    return changed_;
}

// Example: 20000 shapes over 100 x 50 mm give sqrt(2500) = 50 cells along, so cells of 2 mm in 50
// columns and 25 rows. The cap is reached at 524288 shapes.
void Sheet::Grid(const PaperBox& extent, size_t shapes)
{
    // About eight shapes a cell at least, at most kGridCells along the longer side.
    const int along = std::clamp(static_cast<int>(std::sqrt(shapes / 8.0)), 1, kGridCells);
    // The lower bound keeps cellSize_ above zero for a single point, or a lone upright or level
    // line.
    double w = extent.any ? std::max(extent.x1 - extent.x0, 1e-6) : 1.0;
    double h = extent.any ? std::max(extent.y1 - extent.y0, 1e-6) : 1.0;
    cellSize_ = std::max(w, h) / along;
    columns_ = std::max(1, static_cast<int>(std::ceil(w / cellSize_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(h / cellSize_)));
    originX_ = extent.any ? extent.x0 : 0.0;
    originY_ = extent.any ? extent.y0 : 0.0;
    cells_.clear();
    lineBlock_ = std::make_shared<CellBlock>();
    shapeBlock_ = std::make_shared<CellBlock>();
    longLineBlock_ = std::make_shared<CellBlock>();
    longShapeBlock_ = std::make_shared<CellBlock>();
    Cell empty{PaperBox(), CellList<Line>(CellAllocator<Line>(lineBlock_)),
               CellList<Shape>(CellAllocator<Shape>(shapeBlock_)), CellList<Line>(CellAllocator<Line>(longLineBlock_)),
               CellList<Shape>(CellAllocator<Shape>(longShapeBlock_))};
    cells_.assign(static_cast<size_t>(columns_) * rows_, empty);
    // The ink of a large grid is cleared in threads (tens of MB).
    constexpr size_t kInk = kSketch * kSketch;
    const size_t inks = cells_.size() * kInk, parts = inks < (1u << 20) ? 1 : 4 * WorkThreads();
    // The new floats are uninitialised and AddInk only adds, so the fill below is needed.
    // Neighbouring parts share their bound, which leaves no gap whatever the rounding.
    ink_.reset(new float[inks]);
    InThreads(parts, WorkThreads(), [&](size_t part) {
        std::fill(ink_.get() + inks * part / parts, ink_.get() + inks * (part + 1) / parts, 0.0f);
    });
}

// Ink along the line, spread over the samples it crosses: the middles of its pieces, a share each.
void Sheet::AddInk(size_t index, double x1, double y1, double x2, double y2, double weight)
{
    constexpr int kMostPieces = kSketch * 2;
    // Where the middle of piece i of n lies along a line, (i + 0.5) / n, by n.
    static const auto middles = [] {
        std::array<std::array<double, kMostPieces>, kMostPieces + 1> table{};
        for (int n = 1; n <= kMostPieces; ++n)
            for (int i = 0; i < n; ++i) table[n][i] = (i + 0.5) / n;
        return table;
    }();
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double sample = cellSize_ / kSketch;
    // A line shorter than a cell both ways needs 23 pieces at most (16 times the square root of 2,
    // plus one), so the cap only meets long texts; their share per piece grows instead, which
    // keeps the total.
    const int pieces = std::clamp(static_cast<int>(length / sample) + 1, 1, kMostPieces);
    const double cx0 = originX_ + static_cast<double>(index % columns_) * cellSize_;
    const double cy0 = originY_ + static_cast<double>(index / columns_) * cellSize_;
    // The floor of a quarter sample gives dots, whose length is zero, some ink.
    const float share = static_cast<float>(weight * std::max(length, sample * 0.25) / pieces);
    const double* middle = middles[pieces].data();
    float* ink = InkOf(index);
    for (int i = 0; i < pieces; ++i) {
        const double t = middle[i];
        // Shapes belong to the cell of their middle and may stick out of it; the clamp puts that
        // ink in the cell's edge samples rather than in another cell's memory.
        int sx = std::clamp(static_cast<int>((x1 + (x2 - x1) * t - cx0) / sample), 0, kSketch - 1);
        int sy = std::clamp(static_cast<int>((y1 + (y2 - y1) * t - cy0) / sample), 0, kSketch - 1);
        ink[sy * kSketch + sx] += share;
    }
}

void Sheet::AddInkOf(size_t index, const Shape& shape)
{
    const double* d = shape.d;
    switch (shape.kind) {
    case Kind::Circle:
    case Kind::Arc: {
        // Along the curve, a chord at a time.
        double start = shape.kind == Kind::Arc ? d[3] : 0.0, sweep = shape.kind == Kind::Arc ? d[4] : 2 * kPi;
        // About one chord a sample: a circle of radius 4 mm with samples of 1 mm has 25.1 mm of
        // curve and gets 26 chords.
        int chords = std::clamp(static_cast<int>(d[2] * sweep / (cellSize_ / kSketch)) + 1, 1, 4 * kSketch);
        for (int i = 0; i < chords; ++i) {
            double a = start + sweep * i / chords, b = start + sweep * (i + 1) / chords;
            AddInk(index, d[0] + d[2] * std::cos(a), d[1] + d[2] * std::sin(a), d[0] + d[2] * std::cos(b),
                   d[1] + d[2] * std::sin(b), 1.0);
        }
        break;
    }
    case Kind::Triangle:
        // One stroke from the first corner to the middle of the opposite side stands for the whole
        // filled area.
        AddInk(index, d[0], d[1], (d[2] + d[4]) / 2, (d[3] + d[5]) / 2, 1.0);
        break;
    case Kind::Dot:
        AddInk(index, d[0], d[1], d[0], d[1], 1.0);
        break;
    case Kind::Text: {
        // Text is drawn lighter than lines: a third of its length.
        double width = TextWidthEm(Text(shape.text)) * d[3] / kCapHeight;
        AddInk(index, d[0], d[1], d[0] + width * std::cos(d[2]), d[1] + width * std::sin(d[2]), 0.3);
        break;
    }
    }
}

// Removes a segment's shapes from the cells its span lists, adding their boxes to changed_, and
// refreshes those cells.
void Sheet::Drop(int segment)
{
    // A segment that has brought no shapes yet may lie past the end of spans_.
    if (segment < 0 || static_cast<size_t>(segment) >= spans_.size()) return;
    auto& span = spans_[static_cast<size_t>(segment)];
    std::vector<uint32_t> cells(cellPool_.begin() + span.first, cellPool_.begin() + span.first + span.second);
    // An empty span makes Pool give the segment a new one at the pool's end; the old entries stay
    // unused until Clear.
    span = {0u, 0u};
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (uint32_t index : cells) {
        Cell& cell = cells_[index];
        auto dropLines = [&](CellList<Line>& lines) {
            // remove_if keeps the order of the shapes left, and so the order they are drawn in.
            auto end = std::remove_if(lines.begin(), lines.end(), [&](const Line& l) {
                if (l.segment != segment) return false;
                changed_.Add(LineBox(l));
                return true;
            });
            count_ -= static_cast<size_t>(lines.end() - end);
            lines.erase(end, lines.end());
        };
        auto dropShapes = [&](CellList<Shape>& shapes) {
            auto end = std::remove_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
                if (s.segment != segment) return false;
                changed_.Add(ShapeBox(s, *this));
                return true;
            });
            count_ -= static_cast<size_t>(shapes.end() - end);
            shapes.erase(end, shapes.end());
        };
        dropLines(cell.lines);
        dropLines(cell.longLines);
        dropShapes(cell.shapes);
        dropShapes(cell.longShapes);
        Refresh(cell, index);
    }
}

void Sheet::Coarsen(Cell& cell, size_t index) const
{
    constexpr int kStep = kSketch / kCoarse;
    const float* ink = InkOf(index);
    std::fill(std::begin(cell.coarse), std::end(cell.coarse), 0.0f);
    // Sums blocks of 4 x 4 samples, so the total ink is kept: the sample in row 5, column 10 goes
    // to row 1, column 2, which is coarse[6].
    for (int j = 0; j < kSketch; ++j)
        for (int i = 0; i < kSketch; ++i) cell.coarse[(j / kStep) * kCoarse + i / kStep] += ink[j * kSketch + i];
}

// Starts from nothing because neither the box nor the summed ink can take a shape back out.
void Sheet::Refresh(Cell& cell, size_t index)
{
    cell.box = PaperBox();
    cell.beyond = false;
    std::fill(InkOf(index), InkOf(index) + kSketch * kSketch, 0.0f);
    // Long members count for the box but leave no ink: Draw draws them as shapes even over a
    // sketch, and they would show twice.
    for (const Line& l : cell.longLines) cell.box.Add(LineBox(l));
    for (const Shape& s : cell.longShapes) cell.box.Add(ShapeBox(s, *this));
    for (const Line& l : cell.lines) {
        cell.box.Add(LineBox(l));
        AddInk(index, l.x1, l.y1, l.x2, l.y2, 1.0);
        cell.beyond = cell.beyond || Beyond((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
    }
    for (const Shape& s : cell.shapes) {
        PaperBox box = ShapeBox(s, *this);
        cell.box.Add(box);
        AddInkOf(index, s);
        cell.beyond = cell.beyond || Beyond((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    }
    Coarsen(cell, index);
}

void Sheet::Draw(Canvas& canvas, const ViewTransform& view, const PaperBox& clip) const
{
    PaperBox area = view.Visible();
    // Without this, boxes that do not meet would give an inverted area below.
    if (!area.Intersects(clip)) return;
    area = PaperBox{std::max(area.x0, clip.x0), std::max(area.y0, clip.y0), std::min(area.x1, clip.x1),
                    std::min(area.y1, clip.y1), true};
    Painter painter(canvas, view, texts_);
    const double k = view.pixelsPerMm;
    // Shapes are found by their centrelines: the area grows by what their ink reaches beyond.
    const double reach = painter.Reach() / k;
    area = PaperBox{area.x0 - reach, area.y0 - reach, area.x1 + reach, area.y1 + reach, true};
    auto lineInArea = [&](const Line& l) {
        return !(std::max(l.x1, l.x2) < area.x0 || std::min(l.x1, l.x2) > area.x1 ||
                 std::max(l.y1, l.y2) < area.y0 || std::min(l.y1, l.y2) > area.y1);
    };
    // For cells of 2 mm: 12 pixels per mm makes 24 pixels, drawn shape by shape; 10 makes 20, the
    // fine sketch; 3 makes 6, the coarse one.
    const bool sketch = cellSize_ * k < kSketchPixels;
    painter.SetFar(sketch);
    // Every cell is tested by its box rather than by its place in the grid, since long shapes and
    // those clamped to an edge cell can reach far outside its square.
    for (size_t index = 0; index < cells_.size(); ++index) {
        const Cell& cell = cells_[index];
        if (!cell.box.Intersects(area)) continue;
        for (const Line& l : cell.longLines)
            if (lineInArea(l)) painter.DrawLine(l);
        for (const Shape& s : cell.longShapes)
            if (ShapeBox(s, *this).Intersects(area)) painter.DrawShape(s);
        double x0 = originX_ + static_cast<double>(index % columns_) * cellSize_;
        double y0 = originY_ + static_cast<double>(index / columns_) * cellSize_;
        // A cell at the edge of the grid may hold shapes added beyond it since: those are drawn.
        if (sketch && !cell.beyond) {
            if (cellSize_ * k <= kCoarsePixels) painter.Sketch(cell.coarse, kCoarse, x0, y0, cellSize_);
            else painter.Sketch(InkOf(index), kSketch, x0, y0, cellSize_);
            continue;
        }
        for (const Line& l : cell.lines)
            if (lineInArea(l)) painter.DrawLine(l);
        for (const Shape& s : cell.shapes)
            if (ShapeBox(s, *this).Intersects(area)) painter.DrawShape(s);
    }
}
