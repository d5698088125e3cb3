#include "sheet.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <thread>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kGridCells = 256;      // along the longer side of the extent
constexpr double kCoarsePixels = 6.0; // cells narrower than this on screen show their coarse sketch
// Shapes put into cells in threads from this many on, in at most so many threads.
constexpr size_t kThreadedItems = 16384;
constexpr unsigned kMaxThreads = 8;

using Line = Sheet::Line;
using Shape = Sheet::Shape;
using Kind = Sheet::Kind;

// A reading direction that is never upside down.
double Upright(double angle)
{
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0) a += 2.0 * kPi;
    return a > kPi / 2 + 1e-9 && a <= 3 * kPi / 2 + 1e-9 ? a - kPi : a;
}

// Where a shape lies on paper (a text roughly, from its height and length).
PaperBox ShapeBox(const Shape& shape, const Sheet& sheet)
{
    const double* d = shape.d;
    PaperBox box;
    switch (shape.kind) {
    case Kind::Circle:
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
        double reach = d[3] / kCapHeight * (TextWidthEm(sheet.Text(shape.text)) + 1.0);
        box.Add(d[0] - reach, d[1] - reach);
        box.Add(d[0] + reach, d[1] + reach);
        break;
    }
    }
    return box;
}

PaperBox LineBox(const Line& line)
{
    PaperBox box;
    box.Add(line.x1, line.y1);
    box.Add(line.x2, line.y2);
    return box;
}

} // namespace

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
    walk([](const VekViewItem* item, void* context) { static_cast<Taken*>(context)->Take(*item); }, &taken_[0]);
    Place(TakeTexts());
}

void Sheet::ReadDrawing()
{
    Clear(false);
    const unsigned shares = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    taken_.resize(shares);
    auto walk = [this, shares](unsigned share) {
        VekHostWalkDrawingShare(static_cast<int>(share), static_cast<int>(shares),
                                [](const VekViewItem* item, void* context) { static_cast<Taken*>(context)->Take(*item); },
                                &taken_[share]);
    };
    std::vector<std::thread> threads;
    for (unsigned share = 1; share < shares; ++share) threads.emplace_back(walk, share);
    walk(0);
    for (std::thread& thread : threads) thread.join();
    Place(TakeTexts());
}

PaperBox Sheet::TakeTexts()
{
    size_t texts = texts_.size();
    for (const Taken& t : taken_) texts += t.texts.size();
    texts_.reserve(texts);
    PaperBox extent;
    for (Taken& t : taken_) {
        // Each run numbered its texts from its own base: from where they now land.
        const int base = static_cast<int>(texts_.size());
        if (base != t.textBase)
            for (Shape& shape : t.shapes)
                if (shape.kind == Kind::Text) shape.text += base - t.textBase;
        for (std::wstring& text : t.texts) texts_.push_back(std::move(text));
        t.texts.clear();
        extent.Add(t.extent);
    }
    return extent;
}

void Sheet::Place(const PaperBox& extent)
{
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
    taken_.assign(1, Taken());
    taken_[0].preview = preview_;
    taken_[0].textBase = static_cast<int>(texts_.size());
    bool everything = VekHostWalkChanges(
        [](int segment, void* context) { static_cast<Walk*>(context)->segments.push_back(segment); },
        [](const VekViewItem* item, void* context) { static_cast<Walk*>(context)->sheet->taken_[0].Take(*item); },
        &walk);
    changed_ = PaperBox();
    for (int segment : walk.segments) Drop(segment);
    PaperBox grown = extent_;
    grown.Add(TakeTexts());
    double reach = std::max(grown.x1 - grown.x0, grown.y1 - grown.y0);
    bool outgrown = !extent_.any || grown.x0 < originX_ - reach / 4 || grown.y0 < originY_ - reach / 4 ||
                    grown.x1 > originX_ + columns_ * cellSize_ + reach / 4 ||
                    grown.y1 > originY_ + rows_ * cellSize_ + reach / 4;
    // A grid made for far fewer shapes would make its cells crowded: read again, which costs
    // what the shapes added since cost at most.
    const size_t added = TakenCount();
    bool crowded = count_ + added > 4 * readCount_ + 1024;
    if (everything || ((outgrown || crowded) && added > 0)) {
        PaperBox before = extent_;
        ReadDrawing();
        before.Add(extent_);
        return before;
    }
    Distribute();
    extent_ = PaperBox();
    for (const Cell& cell : cells_) extent_.Add(cell.box);
    return changed_;
}

void Sheet::Grid(const PaperBox& extent, size_t shapes)
{
    // About eight shapes a cell at least, at most kGridCells along the longer side.
    const int along = std::clamp(static_cast<int>(std::sqrt(shapes / 8.0)), 1, kGridCells);
    double w = extent.any ? std::max(extent.x1 - extent.x0, 1e-6) : 1.0;
    double h = extent.any ? std::max(extent.y1 - extent.y0, 1e-6) : 1.0;
    cellSize_ = std::max(w, h) / along;
    columns_ = std::max(1, static_cast<int>(std::ceil(w / cellSize_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(h / cellSize_)));
    originX_ = extent.any ? extent.x0 : 0.0;
    originY_ = extent.any ? extent.y0 : 0.0;
    cells_.assign(static_cast<size_t>(columns_) * rows_, Cell());
    stamp_.assign(cells_.size(), -1);
}

size_t Sheet::CellOf(double x, double y) const
{
    int c = static_cast<int>(std::clamp((x - originX_) / cellSize_, 0.0, columns_ - 1.0));
    int r = static_cast<int>(std::clamp((y - originY_) / cellSize_, 0.0, rows_ - 1.0));
    return static_cast<size_t>(r) * columns_ + c;
}

bool Sheet::Beyond(double x, double y) const
{
    return x < originX_ || y < originY_ || x > originX_ + columns_ * cellSize_ || y > originY_ + rows_ * cellSize_;
}

// Ink along the line, spread over the samples it crosses.
void Sheet::AddInk(Cell& cell, size_t index, double x1, double y1, double x2, double y2, double weight) const
{
    double length = std::hypot(x2 - x1, y2 - y1);
    double sample = cellSize_ / kSketch;
    int pieces = std::clamp(static_cast<int>(length / sample) + 1, 1, kSketch * 2);
    double cx0 = originX_ + static_cast<double>(index % columns_) * cellSize_;
    double cy0 = originY_ + static_cast<double>(index / columns_) * cellSize_;
    for (int i = 0; i < pieces; ++i) {
        double t = (i + 0.5) / pieces;
        int sx = std::clamp(static_cast<int>((x1 + (x2 - x1) * t - cx0) / sample), 0, kSketch - 1);
        int sy = std::clamp(static_cast<int>((y1 + (y2 - y1) * t - cy0) / sample), 0, kSketch - 1);
        cell.ink[sy * kSketch + sx] += static_cast<float>(weight * std::max(length, sample * 0.25) / pieces);
    }
}

void Sheet::AddInkOf(Cell& cell, size_t index, const Shape& shape) const
{
    const double* d = shape.d;
    switch (shape.kind) {
    case Kind::Circle:
    case Kind::Arc: {
        // Along the curve, a chord at a time.
        double start = shape.kind == Kind::Arc ? d[3] : 0.0, sweep = shape.kind == Kind::Arc ? d[4] : 2 * kPi;
        int chords = std::clamp(static_cast<int>(d[2] * sweep / (cellSize_ / kSketch)) + 1, 1, 4 * kSketch);
        for (int i = 0; i < chords; ++i) {
            double a = start + sweep * i / chords, b = start + sweep * (i + 1) / chords;
            AddInk(cell, index, d[0] + d[2] * std::cos(a), d[1] + d[2] * std::sin(a), d[0] + d[2] * std::cos(b),
                   d[1] + d[2] * std::sin(b), 1.0);
        }
        break;
    }
    case Kind::Triangle:
        AddInk(cell, index, d[0], d[1], (d[2] + d[4]) / 2, (d[3] + d[5]) / 2, 1.0);
        break;
    case Kind::Dot:
        AddInk(cell, index, d[0], d[1], d[0], d[1], 1.0);
        break;
    case Kind::Text: {
        // Text is drawn lighter than lines: a third of its length.
        double width = TextWidthEm(Text(shape.text)) * d[3] / kCapHeight;
        AddInk(cell, index, d[0], d[1], d[0] + width * std::cos(d[2]), d[1] + width * std::sin(d[2]), 0.3);
        break;
    }
    }
}

void Sheet::Distribute()
{
    // Every shape's cell first, so that each cell's lists are allocated once: many small
    // reallocations are slow with the heap of wine.
    auto isLong = [&](const PaperBox& box) { return std::max(box.x1 - box.x0, box.y1 - box.y0) >= cellSize_; };
    size_t lineCount = 0, shapeCount = 0;
    for (const Taken& t : taken_) {
        lineCount += t.lines.size();
        shapeCount += t.shapes.size();
    }
    std::vector<uint32_t> lineCells(lineCount), shapeCells(shapeCount);
    std::vector<uint32_t> counts(cells_.size() * 2, 0);
    {
        size_t li = 0, si = 0;
        for (const Taken& t : taken_) {
            for (const Line& l : t.lines) {
                lineCells[li] = static_cast<uint32_t>(CellOf((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2));
                counts[lineCells[li++] * 2]++;
            }
            for (const PaperBox& box : t.boxes) {
                shapeCells[si] = static_cast<uint32_t>(CellOf((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2));
                counts[shapeCells[si++] * 2 + 1]++;
            }
        }
    }
    for (size_t c = 0; c < cells_.size(); ++c) {
        if (counts[c * 2]) cells_[c].lines.reserve(cells_[c].lines.size() + counts[c * 2]);
        if (counts[c * 2 + 1]) cells_[c].shapes.reserve(cells_[c].shapes.size() + counts[c * 2 + 1]);
    }
    // Into their cells: a large read in threads that each take the cells of their own share
    // (a cell's shapes keep their order). The cells of each segment are noted once per run of
    // its shapes in a cell.
    const size_t items = lineCount + shapeCount;
    const unsigned shares = items < kThreadedItems ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    std::vector<std::vector<std::pair<int, uint32_t>>> helds(shares);
    std::vector<PaperBox> covered(shares);
    auto place = [&](unsigned share) {
        auto& held = helds[share];
        PaperBox& changed = covered[share];
        auto note = [&](int segment, uint32_t cell) {
            if (segment < 0 || stamp_[cell] == segment) return;
            stamp_[cell] = segment;
            held.emplace_back(segment, cell);
        };
        size_t li = 0, si = 0;
        for (const Taken& t : taken_) {
            for (const Line& l : t.lines) {
                uint32_t index = lineCells[li++];
                if (index % shares != share) continue;
                Cell& cell = cells_[index];
                PaperBox box = LineBox(l);
                cell.box.Add(box);
                changed.Add(box);
                if (isLong(box)) {
                    cell.longLines.push_back(l);
                } else {
                    cell.lines.push_back(l);
                    AddInk(cell, index, l.x1, l.y1, l.x2, l.y2, 1.0);
                    cell.beyond = cell.beyond || Beyond((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
                }
                note(l.segment, index);
            }
            for (size_t i = 0; i < t.shapes.size(); ++i) {
                uint32_t index = shapeCells[si++];
                if (index % shares != share) continue;
                const Shape& s = t.shapes[i];
                const PaperBox& box = t.boxes[i];
                Cell& cell = cells_[index];
                cell.box.Add(box);
                changed.Add(box);
                if (s.kind != Kind::Text && isLong(box)) {
                    cell.longShapes.push_back(s);
                } else {
                    cell.shapes.push_back(s);
                    AddInkOf(cell, index, s);
                    cell.beyond = cell.beyond || Beyond((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
                }
                note(s.segment, index);
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned share = 1; share < shares; ++share) threads.emplace_back(place, share);
    place(0);
    for (std::thread& thread : threads) thread.join();
    std::vector<std::pair<int, uint32_t>> held;
    for (unsigned share = 0; share < shares; ++share) {
        changed_.Add(covered[share]);
        held.insert(held.end(), helds[share].begin(), helds[share].end());
    }
    for (const auto& [segment, cell] : held) stamp_[cell] = -1;
    for (size_t c = 0; c < cells_.size(); ++c)
        if (counts[c * 2] || counts[c * 2 + 1]) Coarsen(cells_[c]);
    // Grouped by segment into the pool (a counting sort over the segments met).
    int top = -1;
    for (const auto& h : held) top = std::max(top, h.first);
    if (top >= 0 && static_cast<size_t>(top) >= spans_.size()) spans_.resize(static_cast<size_t>(top) + 1, {0u, 0u});
    {
        std::vector<int> segments;
        for (const auto& h : held) {
            auto& span = spans_[static_cast<size_t>(h.first)];
            if (span.second == 0) segments.push_back(h.first);
            span.second++;
        }
        // Spans of the segments met start at the pool's end, in the order met.
        uint32_t offset = static_cast<uint32_t>(cellPool_.size());
        for (int segment : segments) {
            auto& span = spans_[static_cast<size_t>(segment)];
            uint32_t n = span.second;
            span = {offset, 0u};
            offset += n;
        }
        cellPool_.resize(offset);
        for (const auto& h : held) {
            auto& span = spans_[static_cast<size_t>(h.first)];
            cellPool_[span.first + span.second++] = h.second;
        }
    }
    count_ += items;
    taken_.clear();
}

void Sheet::Drop(int segment)
{
    if (segment < 0 || static_cast<size_t>(segment) >= spans_.size()) return;
    auto& span = spans_[static_cast<size_t>(segment)];
    std::vector<uint32_t> cells(cellPool_.begin() + span.first, cellPool_.begin() + span.first + span.second);
    span = {0u, 0u};
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (uint32_t index : cells) {
        Cell& cell = cells_[index];
        auto dropLines = [&](std::vector<Line>& lines) {
            auto end = std::remove_if(lines.begin(), lines.end(), [&](const Line& l) {
                if (l.segment != segment) return false;
                changed_.Add(LineBox(l));
                return true;
            });
            count_ -= static_cast<size_t>(lines.end() - end);
            lines.erase(end, lines.end());
        };
        auto dropShapes = [&](std::vector<Shape>& shapes) {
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

void Sheet::Coarsen(Cell& cell)
{
    constexpr int kStep = kSketch / kCoarse;
    std::fill(std::begin(cell.coarse), std::end(cell.coarse), 0.0f);
    for (int j = 0; j < kSketch; ++j)
        for (int i = 0; i < kSketch; ++i) cell.coarse[(j / kStep) * kCoarse + i / kStep] += cell.ink[j * kSketch + i];
}

void Sheet::Refresh(Cell& cell, size_t index) const
{
    cell.box = PaperBox();
    cell.beyond = false;
    std::fill(std::begin(cell.ink), std::end(cell.ink), 0.0f);
    for (const Line& l : cell.longLines) cell.box.Add(LineBox(l));
    for (const Shape& s : cell.longShapes) cell.box.Add(ShapeBox(s, *this));
    for (const Line& l : cell.lines) {
        cell.box.Add(LineBox(l));
        AddInk(cell, index, l.x1, l.y1, l.x2, l.y2, 1.0);
        cell.beyond = cell.beyond || Beyond((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
    }
    for (const Shape& s : cell.shapes) {
        PaperBox box = ShapeBox(s, *this);
        cell.box.Add(box);
        AddInkOf(cell, index, s);
        cell.beyond = cell.beyond || Beyond((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    }
    Coarsen(cell);
}

void Sheet::Taken::AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide)
{
    Line line{x1, y1, x2, y2, segment, ink, static_cast<uint8_t>(style), wide};
    if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) || !std::isfinite(line.y2))
        return;
    lines.push_back(line);
    extent.Add(LineBox(line));
}

void Sheet::Taken::AddShape(const Shape& shape, const PaperBox& box)
{
    if (!box.any) return;
    shapes.push_back(shape);
    shapes.back().segment = segment;
    boxes.push_back(box);
    extent.Add(box);
}

void Sheet::Taken::AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                    const std::wstring& text)
{
    if (text.empty() || !(height > 0.0)) return;
    Shape shape{Kind::Text, ink, 0, centred, {x, y, angle, height, 0, 0}, textBase + static_cast<int>(texts.size())};
    double size = height / kCapHeight;
    double width = TextWidthEm(text) * size;
    double start = centred ? -width / 2 : 0.0;
    double ax = std::cos(angle), ay = std::sin(angle);
    PaperBox box;
    for (double dx : {start, start + width})
        for (double dy : {-0.25 * size, height})
            box.Add(x + ax * dx - ay * dy, y + ay * dx + ax * dy);
    texts.push_back(text);
    AddShape(shape, box);
}

void Sheet::Taken::AddDimension(const VekViewItem& item, Ink ink)
{
    wchar_t number[64];
    std::swprintf(number, 64, L"%.1f", item.value);
    const std::wstring value = item.text ? std::wstring(item.text) : std::wstring(number);
    const double* p = item.p;
    if (item.pointCount < 2) {
        if (item.pointCount == 1) AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double sx = p[2] - p[0], sy = p[3] - p[1];
    double length = std::hypot(sx, sy);
    if (length == 0.0) {
        AddText(p[0], p[1], 0.0, item.height, false, ink, value);
        return;
    }
    double ux = sx / length, uy = sy / length;
    double nx = -uy, ny = ux;
    double offset = item.pointCount > 2 ? (p[4] - p[0]) * nx + (p[5] - p[1]) * ny : 0.0;
    double side = offset < 0.0 ? -1.0 : 1.0;
    double ax = p[0] + nx * offset, ay = p[1] + ny * offset;
    double bx = p[2] + nx * offset, by = p[3] + ny * offset;
    if (std::fabs(offset) > 1.0) {
        AddLine(p[0] + nx * side, p[1] + ny * side, ax + nx * side * 1.5, ay + ny * side * 1.5, ink, 0, false);
        AddLine(p[2] + nx * side, p[3] + ny * side, bx + nx * side * 1.5, by + ny * side * 1.5, ink, 0, false);
    }
    AddLine(ax, ay, bx, by, ink, 0, false);
    for (int i = 0; i < 2; ++i) {
        double tx = i == 0 ? ax : bx, ty = i == 0 ? ay : by;
        double ix = i == 0 ? ux : -ux, iy = i == 0 ? uy : -uy;
        double arrowLength = item.arrows[2 * i], arrowWidth = item.arrows[2 * i + 1];
        if (!(arrowLength > 0.0 && arrowWidth > 0.0)) continue;
        double baseX = tx + ix * arrowLength, baseY = ty + iy * arrowLength;
        double h = arrowWidth / 2;
        Shape arrow{Kind::Triangle, ink, 0, false,
                    {tx, ty, baseX + nx * h, baseY + ny * h, baseX - nx * h, baseY - ny * h}};
        PaperBox box;
        for (int c = 0; c < 3; ++c) box.Add(arrow.d[2 * c], arrow.d[2 * c + 1]);
        AddShape(arrow, box);
    }
    double reading = Upright(std::atan2(uy, ux));
    double upX = -std::sin(reading), upY = std::cos(reading);
    AddText((ax + bx) / 2 + upX * 0.8, (ay + by) / 2 + upY * 0.8, reading, item.height, true, ink, value);
}

void Sheet::Taken::Take(const VekViewItem& item)
{
    segment = item.segment;
    Ink ink = preview ? Ink::Preview : Ink::Figure;
    bool wide = !preview && item.segmentType == VEK_SEGMENT_FIGURE;
    const double* p = item.p;
    switch (item.kind) {
    case VEK_VIEW_LINE:
        AddLine(p[0], p[1], p[2], p[3], ink, item.style, wide);
        break;
    case VEK_VIEW_CIRCLE: {
        Shape circle{Kind::Circle, ink, static_cast<uint8_t>(item.style), wide,
                     {p[0], p[1], p[2], 0, 0, 0}};
        PaperBox box;
        box.Add(p[0] - p[2], p[1] - p[2]);
        box.Add(p[0] + p[2], p[1] + p[2]);
        AddShape(circle, box);
        break;
    }
    case VEK_VIEW_ARC: {
        double a0 = std::atan2(p[3] - p[1], p[2] - p[0]);
        double sweep = std::fmod(std::atan2(p[5] - p[1], p[4] - p[0]) - a0, 2.0 * kPi);
        if (sweep < 0.0) sweep += 2.0 * kPi;
        if (sweep == 0.0) sweep = 2.0 * kPi;
        Shape arc{Kind::Arc, ink, static_cast<uint8_t>(item.style), wide,
                  {p[0], p[1], p[6], a0, sweep, 0}};
        PaperBox box;
        for (int i = 0; i <= 16; ++i) {
            double t = a0 + sweep * i / 16.0;
            box.Add(p[0] + p[6] * std::cos(t), p[1] + p[6] * std::sin(t));
        }
        AddShape(arc, box);
        break;
    }
    case VEK_VIEW_DOT: {
        Shape dot{Kind::Dot, ink, 0, false, {p[0], p[1], 0, 0, 0, 0}};
        PaperBox box;
        box.Add(p[0] - kDotRadius, p[1] - kDotRadius);
        box.Add(p[0] + kDotRadius, p[1] + kDotRadius);
        AddShape(dot, box);
        break;
    }
    case VEK_VIEW_DIMENSION:
        AddDimension(item, preview ? Ink::Preview : Ink::Dimension);
        break;
    case VEK_VIEW_COMMENT:
        AddText(p[0], p[1], item.angle, item.height, false, ink, item.text ? item.text : L"");
        break;
    }
}

void Sheet::Draw(Canvas& canvas, const ViewTransform& view, const PaperBox& clip) const
{
    PaperBox area = view.Visible();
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
    const bool sketch = cellSize_ * k < kSketchPixels;
    painter.SetFar(sketch);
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
            else painter.Sketch(cell.ink, kSketch, x0, y0, cellSize_);
            continue;
        }
        for (const Line& l : cell.lines)
            if (lineInArea(l)) painter.DrawLine(l);
        for (const Shape& s : cell.shapes)
            if (ShapeBox(s, *this).Intersects(area)) painter.DrawShape(s);
    }
}
