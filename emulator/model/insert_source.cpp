#include "model/insert_source.h"

#include <optional>
#include <set>

#include "model/drawing_json.h"
#include "model/file_io.h"

namespace model {
namespace {

// A file this large is not kept after an insertion: it would be held twice while its frames go
// into the drawing.
constexpr unsigned long long kBigFile = 64ull << 20;

// The drawing of the file last inserted from, without the frames already taken from it.
struct ParsedFile {
    std::wstring path;
    FileStamp stamp;
    Drawing drawing;
    std::set<int> taken;
};

std::optional<ParsedFile> g_last;

// Whether the frame can be taken from the drawing kept from path: the file is as it was read. A
// drawing is kept only when its file had settled as it was read (a file written within the grain
// of its times could change unseen).
bool Kept(const std::wstring& path, int frame)
{
    FileStamp now;
    return g_last && g_last->path == path && !g_last->taken.count(frame) && StampFile(path, now) &&
           g_last->stamp.SameContent(now);
}

} // namespace

bool TakeFileSegments(const std::wstring& path, int frame, std::vector<Segment>& out)
{
    if (!Kept(path, frame)) {
        g_last.reset();
        ParsedFile parsed;
        FileBytes text;
        if (path.empty() || !ReadWholeFile(path, text, &parsed.stamp) || !ParseDrawingJson(text.View(), parsed.drawing))
            return false;
        parsed.path = path;
        g_last = std::move(parsed);
    }
    for (auto& entry : g_last->drawing.segments)
        if (entry.second.frame == frame)
            out.push_back(std::move(entry.second));
    g_last->taken.insert(frame);
    if (!g_last->stamp.Settled() || g_last->stamp.size > kBigFile)
        g_last.reset();
    return true;
}

} // namespace model
