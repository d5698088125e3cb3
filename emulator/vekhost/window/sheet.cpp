#include "sheet.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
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

// The lists of a cell, in the order of a slot's kinds.
constexpr size_t kLines = 0, kShapes = 1, kLongLines = 2, kLongShapes = 3;

// The threads a large read takes (the count is asked of the system once: under wine that takes
// tens of microseconds, a good part of a preview's read).
unsigned Threads()
{
    static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    return threads;
}

// Calls work(0 .. count - 1), in up to `threads` threads (this one among them).
template <typename Work>
void InThreads(size_t count, unsigned threads, Work work)
{
    if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < std::min<size_t>(threads, count); ++k) helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers) helper.join();
}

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

// The number as "%.1f" writes it (the formatting of the C library takes locks that serialise the
// threads reading a drawing), into buffer; a number too long for it cut short as that would.
std::wstring_view TenthsText(double value, wchar_t (&buffer)[64])
{
    if (!std::isfinite(value)) {
        std::swprintf(buffer, 64, L"%.1f", value);
        return buffer;
    }
    char digits[400];
    const char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr;
    const size_t length = std::min<size_t>(static_cast<size_t>(end - digits), 63);
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<wchar_t>(digits[i]);
    buffer[length] = L'\0';
    return std::wstring_view(buffer, length);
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
    const unsigned runs = Threads();
    taken_.resize(runs);
    InThreads(runs, runs, [&](size_t run) {
        VekHostWalkDrawingShare(static_cast<int>(run), static_cast<int>(runs),
                                [](const VekViewItem* item, void* context) { static_cast<Taken*>(context)->Take(*item); },
                                &taken_[run]);
    });
    Place(TakeTexts());
}

PaperBox Sheet::TakeTexts()
{
    size_t texts = texts_.size();
    for (const Taken& t : taken_) texts += t.textEnds.size();
    texts_.reserve(texts);
    PaperBox extent;
    for (Taken& t : taken_) {
        // Each run numbered its texts from its own base: from where they now land.
        const int base = static_cast<int>(texts_.size());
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
    const size_t inks = cells_.size() * kInk, parts = inks < (1u << 20) ? 1 : 4 * Threads();
    ink_.reset(new float[inks]);
    InThreads(parts, Threads(), [&](size_t part) {
        std::fill(ink_.get() + inks * part / parts, ink_.get() + inks * (part + 1) / parts, 0.0f);
    });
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
    const int pieces = std::clamp(static_cast<int>(length / sample) + 1, 1, kMostPieces);
    const double cx0 = originX_ + static_cast<double>(index % columns_) * cellSize_;
    const double cy0 = originY_ + static_cast<double>(index / columns_) * cellSize_;
    const float share = static_cast<float>(weight * std::max(length, sample * 0.25) / pieces);
    const double* middle = middles[pieces].data();
    float* ink = InkOf(index);
    for (int i = 0; i < pieces; ++i) {
        const double t = middle[i];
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
        int chords = std::clamp(static_cast<int>(d[2] * sweep / (cellSize_ / kSketch)) + 1, 1, 4 * kSketch);
        for (int i = 0; i < chords; ++i) {
            double a = start + sweep * i / chords, b = start + sweep * (i + 1) / chords;
            AddInk(index, d[0] + d[2] * std::cos(a), d[1] + d[2] * std::sin(a), d[0] + d[2] * std::cos(b),
                   d[1] + d[2] * std::sin(b), 1.0);
        }
        break;
    }
    case Kind::Triangle:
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

size_t Sheet::SlotOfLine(const Line& l) const
{
    const size_t cell = CellOf((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
    const bool long_ = std::max(std::fabs(l.x2 - l.x1), std::fabs(l.y2 - l.y1)) >= cellSize_;
    return cell * kLists + (long_ ? kLongLines : kLines);
}

size_t Sheet::SlotOfShape(const Shape& s, const PaperBox& box) const
{
    const size_t cell = CellOf((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    const bool long_ = s.kind != Kind::Text && std::max(box.x1 - box.x0, box.y1 - box.y0) >= cellSize_;
    return cell * kLists + (long_ ? kLongShapes : kShapes);
}

// What the steps of a Distribute share. A slot is a cell's list (cell * kLists + list).
struct Sheet::Placing {
    unsigned threads = 1;
    size_t items = 0;
    // By run and slot: how many shapes the run brings to the slot, then where the first goes.
    std::vector<std::vector<uint32_t>> starts;
    std::vector<uint32_t> before, after; // the lists' sizes by slot
    // The boxes the runs took with the new shapes, by slot from boxFirst in the order of its list.
    std::vector<uint32_t> boxFirst;
    std::vector<PaperBox> boxes;
    // Ranges of cells of about the same number of new shapes, for the threads to take in turn.
    std::vector<size_t> bounds;
    std::vector<Added> added; // by range
};

void Sheet::Distribute()
{
    // Every run counts what it brings to each list; the lists are sized once (carved from one
    // block a kind of list on a new grid); every run copies its shapes to their places, after
    // those of the runs before it, so that each list keeps the order of the walk; then ranges of
    // cells add the new shapes' boxes and ink and note their segments. The runs in threads of
    // their own where the shapes are many, and the ranges likewise.
    Placing placing;
    placing.items = TakenCount();
    if (placing.items < kThreadedItems) {
        DistributeFew();
        return;
    }
    placing.threads = Threads();
    CountRuns(placing);
    SizeLists(placing);
    CopyRuns(placing);
    // The runs are given back meanwhile in a thread of their own (a large read's are hundreds of
    // MB, which take tens of milliseconds to free).
    std::thread freeing;
    if (placing.threads > 1) freeing = std::thread([runs = std::move(taken_)]() mutable { runs.clear(); });
    taken_.clear();
    AddToCells(placing);
    Pool(placing.added);
    count_ += placing.items;
    if (freeing.joinable()) freeing.join();
}

void Sheet::CountRuns(Placing& placing) const
{
    const size_t slots = cells_.size() * kLists;
    placing.starts.resize(taken_.size());
    InThreads(taken_.size(), placing.threads, [&](size_t r) {
        const Taken& t = taken_[r];
        std::vector<uint32_t>& count = placing.starts[r];
        count.assign(slots, 0);
        t.lines.ForEach([&](const Line& l, size_t) { count[SlotOfLine(l)]++; });
        t.shapes.ForEach([&](const Shape& shape, size_t i) { count[SlotOfShape(shape, t.boxes[i])]++; });
    });
}

void Sheet::SizeLists(Placing& placing)
{
    const size_t slots = cells_.size() * kLists;
    placing.before.resize(slots);
    placing.after.resize(slots);
    placing.boxFirst.resize(slots);
    size_t newShapes = 0;
    size_t fresh[kLists] = {}; // shapes for lists that were empty: all of them on a new grid
    for (size_t cell = 0; cell < cells_.size(); ++cell) {
        const Cell& c = cells_[cell];
        const size_t sizes[kLists] = {c.lines.size(), c.shapes.size(), c.longLines.size(), c.longShapes.size()};
        for (size_t list = 0; list < kLists; ++list) {
            const size_t slot = cell * kLists + list;
            uint32_t at = static_cast<uint32_t>(sizes[list]);
            placing.before[slot] = at;
            for (std::vector<uint32_t>& starts : placing.starts) {
                const uint32_t n = starts[slot];
                starts[slot] = at;
                at += n;
            }
            placing.after[slot] = at;
            if (sizes[list] == 0) fresh[list] += at;
            if (list == kShapes || list == kLongShapes) {
                placing.boxFirst[slot] = static_cast<uint32_t>(newShapes);
                newShapes += at - placing.before[slot];
            }
        }
    }
    placing.boxes.resize(newShapes);
    if (!lineBlock_->Reserved()) {
        lineBlock_->Reserve(fresh[kLines] * sizeof(Line));
        shapeBlock_->Reserve(fresh[kShapes] * sizeof(Shape));
        longLineBlock_->Reserve(fresh[kLongLines] * sizeof(Line));
        longShapeBlock_->Reserve(fresh[kLongShapes] * sizeof(Shape));
    }
    for (size_t cell = 0; cell < cells_.size(); ++cell) {
        Cell& c = cells_[cell];
        const uint32_t* grown = &placing.after[cell * kLists];
        if (grown[kLines] != c.lines.size()) c.lines.resize(grown[kLines]);
        if (grown[kShapes] != c.shapes.size()) c.shapes.resize(grown[kShapes]);
        if (grown[kLongLines] != c.longLines.size()) c.longLines.resize(grown[kLongLines]);
        if (grown[kLongShapes] != c.longShapes.size()) c.longShapes.resize(grown[kLongShapes]);
    }
    // The ranges of cells.
    const size_t ranges = placing.threads == 1 ? 1 : 4 * placing.threads;
    placing.bounds.assign(1, 0);
    size_t seen = 0;
    for (size_t cell = 0; cell < cells_.size() && placing.bounds.size() < ranges; ++cell) {
        for (size_t list = 0; list < kLists; ++list)
            seen += placing.after[cell * kLists + list] - placing.before[cell * kLists + list];
        if (seen * ranges >= placing.items * placing.bounds.size()) placing.bounds.push_back(cell + 1);
    }
    placing.bounds.push_back(cells_.size());
    placing.added.resize(placing.bounds.size() - 1);
}

void Sheet::CopyRuns(Placing& placing)
{
    InThreads(taken_.size(), placing.threads, [&](size_t r) {
        const Taken& t = taken_[r];
        std::vector<uint32_t>& at = placing.starts[r];
        t.lines.ForEach([&](const Line& l, size_t) {
            const size_t slot = SlotOfLine(l);
            Cell& c = cells_[slot / kLists];
            (slot % kLists == kLines ? c.lines : c.longLines)[at[slot]++] = l;
        });
        t.shapes.ForEach([&](const Shape& shape, size_t i) {
            const PaperBox& box = t.boxes[i];
            const size_t slot = SlotOfShape(shape, box);
            Cell& c = cells_[slot / kLists];
            const uint32_t k = at[slot]++;
            (slot % kLists == kShapes ? c.shapes : c.longShapes)[k] = shape;
            placing.boxes[placing.boxFirst[slot] + k - placing.before[slot]] = box;
        });
    });
    placing.starts.clear();
}

void Sheet::AddToCells(Placing& placing)
{
    InThreads(placing.added.size(), placing.threads, [&](size_t range) {
        // Room for what the range notes, so that the threads need not wait for the heap.
        Added& added = placing.added[range];
        added.held.reserve(4 * (placing.bounds[range + 1] - placing.bounds[range]));
        added.segments.reserve(64);
        for (size_t index = placing.bounds[range]; index < placing.bounds[range + 1]; ++index) {
            const uint32_t* from = &placing.before[index * kLists];
            const uint32_t* to = &placing.after[index * kLists];
            if (std::equal(from, from + kLists, to)) continue;
            const uint32_t* boxFirst = &placing.boxFirst[index * kLists];
            AddToCell(index, from, placing.boxes.data() + boxFirst[kShapes],
                      placing.boxes.data() + boxFirst[kLongShapes], added);
        }
    });
    for (const Added& added : placing.added) changed_.Add(added.changed);
}

void Sheet::AddToCell(size_t index, const uint32_t* from, const PaperBox* shapeBoxes,
                      const PaperBox* longShapeBoxes, Added& added)
{
    Cell& cell = cells_[index];
    std::vector<int>& segments = added.segments;
    segments.clear();
    auto note = [&](int segment) {
        if (segment >= 0 && (segments.empty() || segments.back() != segment)) segments.push_back(segment);
    };
    for (size_t i = from[kLines]; i < cell.lines.size(); ++i) {
        const Line& l = cell.lines[i];
        PaperBox box = LineBox(l);
        cell.box.Add(box);
        added.changed.Add(box);
        AddInk(index, l.x1, l.y1, l.x2, l.y2, 1.0);
        cell.beyond = cell.beyond || Beyond((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
        note(l.segment);
    }
    for (size_t i = from[kLongLines]; i < cell.longLines.size(); ++i) {
        const Line& l = cell.longLines[i];
        PaperBox box = LineBox(l);
        cell.box.Add(box);
        added.changed.Add(box);
        note(l.segment);
    }
    for (size_t i = from[kShapes]; i < cell.shapes.size(); ++i) {
        const Shape& s = cell.shapes[i];
        const PaperBox& box = shapeBoxes[i - from[kShapes]];
        cell.box.Add(box);
        added.changed.Add(box);
        AddInkOf(index, s);
        cell.beyond = cell.beyond || Beyond((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
        note(s.segment);
    }
    for (size_t i = from[kLongShapes]; i < cell.longShapes.size(); ++i) {
        const PaperBox& box = longShapeBoxes[i - from[kLongShapes]];
        cell.box.Add(box);
        added.changed.Add(box);
        note(cell.longShapes[i].segment);
    }
    Coarsen(cell, index);
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
    for (int segment : segments) added.held.emplace_back(segment, static_cast<uint32_t>(index));
}

void Sheet::DistributeFew()
{
    // Each shape's slot, the shapes in the order of their cells (and within a cell, of the runs
    // and the walk); then cell by cell its lists grow once and take their shapes.
    struct Item {
        uint32_t slot;
        uint32_t run;
        size_t at; // in the run's lines or shapes
        bool line;
    };
    std::vector<Item> items;
    items.reserve(TakenCount());
    for (size_t r = 0; r < taken_.size(); ++r) {
        const Taken& t = taken_[r];
        t.lines.ForEach([&](const Line& l, size_t i) {
            items.push_back({static_cast<uint32_t>(SlotOfLine(l)), static_cast<uint32_t>(r), i, true});
        });
        t.shapes.ForEach([&](const Shape& shape, size_t i) {
            items.push_back({static_cast<uint32_t>(SlotOfShape(shape, t.boxes[i])), static_cast<uint32_t>(r), i, false});
        });
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.slot / kLists < b.slot / kLists; });
    std::vector<Added> added(1);
    std::vector<PaperBox> boxes[kLists];
    for (size_t first = 0, last; first < items.size(); first = last) {
        const size_t index = items[first].slot / kLists;
        size_t counts[kLists] = {};
        for (last = first; last < items.size() && items[last].slot / kLists == index; ++last)
            counts[items[last].slot % kLists]++;
        Cell& cell = cells_[index];
        const uint32_t from[kLists] = {static_cast<uint32_t>(cell.lines.size()), static_cast<uint32_t>(cell.shapes.size()),
                                       static_cast<uint32_t>(cell.longLines.size()),
                                       static_cast<uint32_t>(cell.longShapes.size())};
        cell.lines.reserve(from[kLines] + counts[kLines]);
        cell.shapes.reserve(from[kShapes] + counts[kShapes]);
        cell.longLines.reserve(from[kLongLines] + counts[kLongLines]);
        cell.longShapes.reserve(from[kLongShapes] + counts[kLongShapes]);
        for (std::vector<PaperBox>& b : boxes) b.clear();
        for (size_t k = first; k < last; ++k) {
            const Item& item = items[k];
            const Taken& t = taken_[item.run];
            switch (item.slot % kLists) {
            case kLines: cell.lines.push_back(t.lines[item.at]); break;
            case kLongLines: cell.longLines.push_back(t.lines[item.at]); break;
            case kShapes: cell.shapes.push_back(t.shapes[item.at]); break;
            case kLongShapes: cell.longShapes.push_back(t.shapes[item.at]); break;
            }
            if (!item.line) boxes[item.slot % kLists].push_back(t.boxes[item.at]);
        }
        AddToCell(index, from, boxes[kShapes].data(), boxes[kLongShapes].data(), added[0]);
    }
    changed_.Add(added[0].changed);
    Pool(added);
    count_ += items.size();
    taken_.clear();
}

void Sheet::Pool(const std::vector<Added>& added)
{
    // The cells noted for each segment, grouped by segment into the pool (a counting sort over
    // the segments met).
    int top = -1;
    for (const Added& a : added)
        for (const auto& h : a.held) top = std::max(top, h.first);
    if (top >= 0 && static_cast<size_t>(top) >= spans_.size()) spans_.resize(static_cast<size_t>(top) + 1, {0u, 0u});
    std::vector<int> segments;
    for (const Added& a : added)
        for (const auto& h : a.held) {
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
    for (const Added& a : added)
        for (const auto& h : a.held) {
            auto& span = spans_[static_cast<size_t>(h.first)];
            cellPool_[span.first + span.second++] = h.second;
        }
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
        auto dropLines = [&](CellList<Line>& lines) {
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
    for (int j = 0; j < kSketch; ++j)
        for (int i = 0; i < kSketch; ++i) cell.coarse[(j / kStep) * kCoarse + i / kStep] += ink[j * kSketch + i];
}

void Sheet::Refresh(Cell& cell, size_t index)
{
    cell.box = PaperBox();
    cell.beyond = false;
    std::fill(InkOf(index), InkOf(index) + kSketch * kSketch, 0.0f);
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

void Sheet::Taken::AddLine(double x1, double y1, double x2, double y2, Ink ink, int style, bool wide)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    lines.push_back(Line{x1, y1, x2, y2, segment, ink, static_cast<uint8_t>(style), wide});
    extent.Add(x1, y1);
    extent.Add(x2, y2);
}

void Sheet::Taken::AddShape(Shape shape, const PaperBox& box)
{
    if (!box.any) return;
    shape.segment = segment;
    shapes.push_back(shape);
    boxes.push_back(box);
    extent.Add(box);
}

void Sheet::Taken::AddText(double x, double y, double angle, double height, bool centred, Ink ink,
                           std::wstring_view text)
{
    if (text.empty() || !(height > 0.0)) return;
    Shape shape{Kind::Text, ink, 0, centred, {x, y, angle, height, 0, 0}, textBase + static_cast<int>(textEnds.size())};
    double size = height / kCapHeight;
    double width = TextWidthEm(text) * size;
    double start = centred ? -width / 2 : 0.0;
    double ax = std::cos(angle), ay = std::sin(angle);
    PaperBox box;
    for (double dx : {start, start + width})
        for (double dy : {-0.25 * size, height})
            box.Add(x + ax * dx - ay * dy, y + ay * dx + ax * dy);
    textChars.append(text);
    textEnds.push_back(textChars.size());
    AddShape(shape, box);
}

void Sheet::Taken::AddDimension(const VekViewItem& item, Ink ink)
{
    wchar_t number[64];
    const std::wstring_view value = item.text ? std::wstring_view(item.text) : TenthsText(item.value, number);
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
        AddText(p[0], p[1], item.angle, item.height, false, ink, item.text ? std::wstring_view(item.text) : std::wstring_view());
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
            else painter.Sketch(InkOf(index), kSketch, x0, y0, cellSize_);
            continue;
        }
        for (const Line& l : cell.lines)
            if (lineInArea(l)) painter.DrawLine(l);
        for (const Shape& s : cell.shapes)
            if (ShapeBox(s, *this).Intersects(area)) painter.DrawShape(s);
    }
}
