#include "model/drawing_files.h"

#include <windows.h>

#include <iterator>
#include <optional>

#include "model/drawing_json.h"
#include "model/file_io.h"

namespace model {
namespace {

// Together, the open drawing and a kept one hold at most this many elements; a kept drawing that
// would go past it is let go.
constexpr size_t kKeptBudget = 8000000;
// A file this large is not read while a drawing is kept.
constexpr unsigned long long kBigFile = 64ull << 20;

// Where a drawing came from when it is just as the parse of its file gave it: the file's stamp,
// the view the file gave (a view change does not make a drawing modified), and its size (a check
// that nothing was added or taken away without the modified flag).
struct FileOrigin {
    FileStamp stamp;
    Vec2 display;
    std::optional<std::array<double, 4>> zoom;
    size_t segments = 0;
    size_t elements = 0;
};

struct KeptDrawing {
    FileOrigin origin;
    Drawing drawing;
};

// The open drawing's origin, while it is as its file gave it (nothing saved since).
std::optional<FileOrigin> g_openOrigin;
// The last drawing that was replaced while it was as its file gave it: opening that file again,
// unchanged on disk, takes it in place of reading and parsing the file.
std::optional<KeptDrawing> g_kept;

size_t ElementCount(const Drawing& d)
{
    size_t count = 0;
    for (const auto& entry : d.segments)
        count += entry.second.elements.size();
    return count;
}

FileOrigin OriginOf(const Drawing& d, const FileStamp& stamp)
{
    return FileOrigin{stamp, d.display, d.zoom, d.segments.size(), ElementCount(d)};
}

// Whether the drawing is still what the parse of its file gave.
bool AsRead(const Drawing& d, const FileOrigin& origin)
{
    return !d.modified && d.segments.size() == origin.segments && ElementCount(d) == origin.elements;
}

// Makes a kept drawing what a parse of its file gives now: numbers new from the model's counters
// in the file's order (numbers are never used twice), the file's view, frame 1 current, no
// previews, no source files.
void AsIfParsed(Drawing& d, const FileOrigin& origin)
{
    std::map<int, Segment> renumbered;
    while (!d.segments.empty()) {
        auto node = d.segments.extract(d.segments.begin());
        Segment& segment = node.mapped();
        segment.id = NewSegmentId();
        segment.source.reset();
        node.key() = segment.id;
        renumbered.insert(renumbered.end(), std::move(node));
    }
    d.segments = std::move(renumbered);
    std::vector<Segment*> segments;
    segments.reserve(d.segments.size());
    for (auto& entry : d.segments)
        segments.push_back(&entry.second);
    NumberElements(segments);
    d.previews.clear();
    d.display = origin.display;
    d.zoom = origin.zoom;
    d.currentFrame = kFigureFrame;
    d.modified = false;
}

// The drawing of the file with this stamp, taken from the open drawing or the kept one when
// either is still as that file gave it; false when neither is.
bool TakeAsRead(const FileStamp& stamp, Drawing& out, FileOrigin& origin)
{
    if (g_openOrigin && g_openOrigin->stamp.SameContent(stamp) && AsRead(Open(), *g_openOrigin)) {
        origin = *g_openOrigin;
        g_openOrigin.reset();
        out = std::move(Open());
        return true;
    }
    if (g_kept && g_kept->origin.stamp.SameContent(stamp) && AsRead(g_kept->drawing, g_kept->origin)) {
        origin = g_kept->origin;
        out = std::move(g_kept->drawing);
        g_kept.reset();
        return true;
    }
    return false;
}

// Puts the drawing in place of the open one; the open one is kept when it is as its file gave it
// and larger than the one kept before (the larger one saves more the next time), within the
// budget.
void Replace(Drawing drawing, std::optional<FileOrigin> origin)
{
    Drawing outgoing = std::move(Open());
    std::optional<FileOrigin> outgoingOrigin = std::move(g_openOrigin);
    ReplaceOpen(std::move(drawing));
    g_openOrigin = std::move(origin);
    if (outgoingOrigin && AsRead(outgoing, *outgoingOrigin) &&
        (!g_kept || g_kept->origin.elements <= outgoingOrigin->elements))
        g_kept = KeptDrawing{*outgoingOrigin, std::move(outgoing)};
    if (g_kept && g_kept->origin.elements + ElementCount(Open()) > kKeptBudget)
        g_kept.reset();
}

// Why a file could not be read.
std::string UnreadableReason(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "there is no such file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "it is a folder";
    return "the file cannot be read";
}

} // namespace

bool OpenDrawingFile(const std::wstring& path, std::string* why)
{
    if (path.empty()) {
        if (why)
            *why = "no file was named";
        return false;
    }
    Drawing loaded;
    FileOrigin origin;
    FileStamp stamp;
    const bool stamped = StampFile(path, stamp);
    bool asRead = stamped && stamp.Settled() && TakeAsRead(stamp, loaded, origin);
    if (asRead) {
        AsIfParsed(loaded, origin);
    } else {
        // A big file read while a drawing is kept would hold three drawings at once.
        if (stamp.size > kBigFile)
            g_kept.reset();
        // The stamp was taken before the read, which is all it needs (a stamp costs half a
        // millisecond under wine, about a quarter of the load of a drawing like real ones).
        FileBytes text;
        if (!ReadWholeFile(path, text, stamped ? nullptr : &stamp)) {
            if (why)
                *why = UnreadableReason(path);
            return false;
        }
        if (!ParseDrawingJson(text.View(), loaded, why))
            return false;
        origin = OriginOf(loaded, stamp);
    }
    loaded.path = path;
    Replace(std::move(loaded), stamp.Settled() ? std::optional<FileOrigin>(origin) : std::nullopt);
    return true;
}

void OpenNewDrawing()
{
    Replace(Drawing{}, std::nullopt);
}

bool WriteDrawingFile(const Drawing& drawing, const std::wstring& path, int version, bool dump)
{
    ReplacingFile file(path);
    return WriteDrawingJson(drawing, version, dump, [&file](std::string_view part) { return file.Write(part); }) &&
           file.Commit();
}

bool SaveOpenDrawing(const std::wstring& path, int version, SaveKind kind)
{
    if (!WriteDrawingFile(Open(), path, version, false))
        return false;
    if (kind == SaveKind::Save) {
        Open().path = path;
        Open().modified = false;
        // Saved, it is no longer known to be what a parse of its file gives.
        g_openOrigin.reset();
    }
    return true;
}

} // namespace model
