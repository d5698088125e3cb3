/*
 * Turns a dump of the host's drawing into values the tests can compare: extents per file, preview
 * lines and a count of inserted segments. All three walk the dump through ForEachSegment and sort
 * segments by their "transient" flag, so a preview never counts as a placed drawing. Nothing is
 * kept between calls.
 */
#include "placed_drawings.h"

#include <algorithm>

namespace {

std::string FileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

template <class Visit>
void ForEachSegment(const nlohmann::json& dump, int frame, Visit visit)
{
    // A dump without "frames" gives no visits. Frame 0 takes every entry; an entry without a
    // number reads as 0 and matches no other request.
    if (!dump.contains("frames")) return;
    for (const auto& f : dump["frames"]) {
        if (frame != 0 && f.value("frame", 0) != frame) continue;
        for (const auto& segment : f["segments"]) visit(segment);
    }
}

// The source must be a string, so a null one doesn't count and PlacedByFile can read it as text.
bool IsInserted(const nlohmann::json& segment)
{
    return !segment.value("transient", false) && segment.contains("source") &&
           segment["source"].is_string();
}

} // namespace

std::map<std::string, Extent> PlacedByFile(const nlohmann::json& dump, int frame)
{
    std::map<std::string, Extent> placed;
    ForEachSegment(dump, frame, [&placed](const nlohmann::json& segment) {
        if (!IsInserted(segment)) return;
        const std::string name = FileNameOf(segment["source"].get<std::string>());
        for (const auto& element : segment["elements"]) {
            if (!element.contains("line")) continue;
            const auto& g = element["line"];
            const double x1 = g[0], y1 = g[1], x2 = g[2], y2 = g[3];
            // A line may run in either direction: (100, 20) to (60, 0) becomes {60, 0, 100, 20}.
            const Extent line = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            auto found = placed.find(name);
            if (found == placed.end()) {
                placed[name] = line;
            } else {
                Extent& e = found->second;
                e = {std::min(e.xmin, line.xmin), std::min(e.ymin, line.ymin),
                     std::max(e.xmax, line.xmax), std::max(e.ymax, line.ymax)};
            }
        }
    });
    return placed;
}

// End points keep their order, since the tests compare direction too.
std::vector<PreviewLine> PreviewLines(const nlohmann::json& dump)
{
    std::vector<PreviewLine> lines;
    ForEachSegment(dump, 0, [&lines](const nlohmann::json& segment) {
        if (!segment.value("transient", false)) return;
        for (const auto& element : segment["elements"]) {
            if (!element.contains("line")) continue;
            const auto& g = element["line"];
            lines.push_back({g[0].get<double>(), g[1].get<double>(), g[2].get<double>(),
                             g[3].get<double>(), element.value("style", 0)});
        }
    });
    return lines;
}

// Counts segments, not drawings: one drawing's figure and title give 2.
int InsertedSegmentCount(const nlohmann::json& dump)
{
    int count = 0;
    ForEachSegment(dump, 0, [&count](const nlohmann::json& segment) {
        if (IsInserted(segment)) ++count;
    });
    return count;
}
