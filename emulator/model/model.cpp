#include "model/model.h"

#include <unordered_map>

namespace model {
namespace {

struct ElementRef {
    Segment* segment;
    size_t index;
};

// Segment and element numbers come from separate ranges, so that one passed for the other
// names nothing.
constexpr int kFirstSegmentId = 1;
constexpr int kFirstElementId = 10000001;

int g_nextSegmentId = kFirstSegmentId;
int g_nextElementId = kFirstElementId;

Drawing g_open;
std::unordered_map<int, ElementRef> g_elements;
std::array<std::vector<int>, kResultListCount> g_lists;

void IndexSegment(Segment& segment)
{
    for (size_t i = 0; i < segment.elements.size(); ++i)
        g_elements[segment.elements[i].id] = ElementRef{&segment, i};
}

} // namespace

Drawing& Open()
{
    return g_open;
}

void ReplaceOpen(Drawing drawing)
{
    g_open = std::move(drawing);
    g_elements.clear();
    for (auto& [id, segment] : g_open.segments)
        IndexSegment(segment);
}

Segment* FindSegment(int id)
{
    auto it = g_open.segments.find(id);
    return it == g_open.segments.end() ? nullptr : &it->second;
}

Element* FindElement(int id, Segment** owner)
{
    auto it = g_elements.find(id);
    if (it == g_elements.end())
        return nullptr;
    if (owner)
        *owner = it->second.segment;
    return &it->second.segment->elements[it->second.index];
}

int NextElementId(int id)
{
    auto it = g_elements.find(id);
    if (it == g_elements.end())
        return -1;
    const Segment& segment = *it->second.segment;
    size_t next = it->second.index + 1;
    return next < segment.elements.size() ? segment.elements[next].id : -1;
}

Segment& AddSegment(Segment segment)
{
    segment.id = NewSegmentId();
    for (Element& element : segment.elements)
        element.id = NewElementId();
    int id = segment.id;
    Segment& added = g_open.segments.emplace(id, std::move(segment)).first->second;
    IndexSegment(added);
    return added;
}

Element& AddElement(Segment& segment, Element element)
{
    element.id = NewElementId();
    segment.elements.push_back(std::move(element));
    g_elements[segment.elements.back().id] = ElementRef{&segment, segment.elements.size() - 1};
    return segment.elements.back();
}

void DeleteSegment(int id)
{
    auto it = g_open.segments.find(id);
    if (it == g_open.segments.end())
        return;
    for (const Element& element : it->second.elements)
        g_elements.erase(element.id);
    g_open.segments.erase(it);
}

void DropTransientSegments()
{
    for (auto it = g_open.segments.begin(); it != g_open.segments.end();) {
        if (it->second.transient) {
            for (const Element& element : it->second.elements)
                g_elements.erase(element.id);
            it = g_open.segments.erase(it);
        } else {
            ++it;
        }
    }
}

int NewSegmentId()
{
    return g_nextSegmentId++;
}

int NewElementId()
{
    return g_nextElementId++;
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
