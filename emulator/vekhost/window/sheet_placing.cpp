// How the sheet puts the shapes it took into its cells: a large read in passes in threads, a few
// shapes (a command's changes, a preview) straight into the cells they reach.
#include "sheet.h"

#include "work_threads.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Shapes put into cells in threads from this many on.
constexpr size_t kThreadedItems = 16384;
// The lists of a cell, in the order of a slot's kinds.
constexpr size_t kLines = 0, kShapes = 1, kLongLines = 2, kLongShapes = 3;

using Line = Sheet::Line;
using Shape = Sheet::Shape;
using Kind = Sheet::Kind;

} // namespace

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
    placing.threads = WorkThreads();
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
