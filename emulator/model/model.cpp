#include "model/model.h"

#include <algorithm>

#include "model/element_index.h"
#include "model/segment_groups.h"

namespace model {
namespace {

// Segment and element numbers come from separate ranges, so that one passed for the other
// names nothing.
constexpr int kFirstSegmentId = 1;
constexpr int kFirstElementId = 10000001;
constexpr size_t kMostChangesNoted = 1 << 20;
// NumberElements gives each thread this many elements at least.
constexpr size_t kFewestNumberedPerThread = 1 << 16;

int g_nextSegmentId = kFirstSegmentId;
int g_nextElementId = kFirstElementId;

Drawing g_open;
// Elements by number: those of the permanent segments, and apart those of the previews, so that
// previews come and go without touching the drawing's large index.
ElementIndex g_elements;
ElementIndex g_previewElements;
std::array<std::vector<int>, kResultListCount> g_lists;
Changes g_changes;

std::map<int, Segment>& SegmentsOfKind(bool transient)
{
    return transient ? g_open.previews : g_open.segments;
}

ElementIndex& IndexOf(const Segment& segment)
{
    return segment.transient ? g_previewElements : g_elements;
}

void IndexSegment(Segment& segment)
{
    ElementIndex& index = IndexOf(segment);
    for (size_t i = 0; i < segment.elements.size(); ++i)
        index.Put(segment.elements[i].id, &segment, i);
}

const ElementRef* FindElementRef(int id)
{
    if (!g_previewElements.Empty()) {
        if (const ElementRef* ref = g_previewElements.Find(id))
            return ref;
    }
    return g_elements.Find(id);
}

} // namespace

Drawing& Open()
{
    return g_open;
}

void ReplaceOpen(Drawing drawing)
{
    g_open = std::move(drawing);
    NoteEverythingChanged();
    // The index is made anew at the drawing's size, in one block. A loaded drawing is numbered
    // in one run, in order: the run goes from the first segment's first element to the last
    // one's last (whatever lies outside it is indexed all the same).
    size_t elements = 0;
    int first = 0, last = 0;
    for (const auto& [id, segment] : g_open.segments) {
        if (segment.elements.empty())
            continue;
        if (elements == 0)
            first = segment.elements.front().id;
        last = segment.elements.back().id;
        elements += segment.elements.size();
    }
    g_elements = ElementIndex();
    g_elements.ReserveRun(first, last, elements);
    std::vector<Segment*> permanent;
    permanent.reserve(g_open.segments.size());
    for (auto& [id, segment] : g_open.segments)
        permanent.push_back(&segment);
    g_elements.PutAll(permanent);
    g_previewElements = ElementIndex();
    for (auto& [id, segment] : g_open.previews)
        IndexSegment(segment);
}

Segment* FindSegment(int id)
{
    if (!g_open.previews.empty()) {
        auto it = g_open.previews.find(id);
        if (it != g_open.previews.end())
            return &it->second;
    }
    auto it = g_open.segments.find(id);
    return it == g_open.segments.end() ? nullptr : &it->second;
}

Element* FindElement(int id, Segment** owner)
{
    const ElementRef* ref = FindElementRef(id);
    if (!ref)
        return nullptr;
    if (owner)
        *owner = ref->segment;
    return &ref->segment->elements[ref->index];
}

int NextElementId(int id)
{
    const ElementRef* ref = FindElementRef(id);
    if (!ref)
        return -1;
    const Segment& segment = *ref->segment;
    size_t next = ref->index + 1;
    return next < segment.elements.size() ? segment.elements[next].id : -1;
}

Segment& AddSegment(Segment segment)
{
    segment.id = NewSegmentId();
    for (Element& element : segment.elements)
        element.id = NewElementId();
    int id = segment.id;
    Segment& added = SegmentsOfKind(segment.transient).emplace(id, std::move(segment)).first->second;
    IndexSegment(added);
    NoteSegmentChanged(added);
    return added;
}

Element& AddElement(Segment& segment, Element element)
{
    element.id = NewElementId();
    segment.elements.push_back(std::move(element));
    IndexOf(segment).Put(segment.elements.back().id, &segment, segment.elements.size() - 1);
    NoteSegmentChanged(segment);
    return segment.elements.back();
}

void DeleteSegment(int id)
{
    Segment* segment = FindSegment(id);
    if (!segment)
        return;
    ElementIndex& index = IndexOf(*segment);
    for (const Element& element : segment->elements)
        index.Erase(element.id);
    NoteSegmentChanged(*segment);
    SegmentsOfKind(segment->transient).erase(id);
}

void DropTransientSegments()
{
    g_previewElements.Clear();
    g_open.previews.clear();
}

void NoteSegmentChanged(const Segment& segment)
{
    if (segment.transient || g_changes.everything)
        return;
    g_changes.segments.push_back(segment.id);
    // Nobody asks in a session without a window: a long record is as good as everything.
    if (g_changes.segments.size() > kMostChangesNoted)
        NoteEverythingChanged();
}

void NoteEverythingChanged()
{
    g_changes.everything = true;
    g_changes.segments.clear();
}

Changes TakeChanges()
{
    Changes taken = std::move(g_changes);
    g_changes = Changes{};
    std::sort(taken.segments.begin(), taken.segments.end());
    taken.segments.erase(std::unique(taken.segments.begin(), taken.segments.end()), taken.segments.end());
    return taken;
}

int NewSegmentId()
{
    return g_nextSegmentId++;
}

int NewElementId()
{
    return g_nextElementId++;
}

void NumberElements(const std::vector<Segment*>& segments)
{
    const std::vector<SegmentGroup> groups = GroupSegments(segments, kFewestNumberedPerThread);
    std::vector<int> firsts(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        firsts[g] = g_nextElementId;
        for (size_t s = groups[g].begin; s < groups[g].end; ++s)
            g_nextElementId += static_cast<int>(segments[s]->elements.size());
    }
    ForEachGroup(groups.size(), [&](size_t g) {
        int id = firsts[g];
        for (size_t s = groups[g].begin; s < groups[g].end; ++s)
            for (Element& element : segments[s]->elements)
                element.id = id++;
    });
}

bool ValidList(int list)
{
    return list >= 0 && list < kResultListCount;
}

std::vector<int>& ResultList(int list)
{
    return g_lists[static_cast<size_t>(list)];
}

void ClearAllResultLists()
{
    for (auto& list : g_lists)
        list.clear();
}

} // namespace model
