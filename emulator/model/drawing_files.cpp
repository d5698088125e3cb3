#include "model/drawing_files.h"

#include "model/drawing_json.h"
#include "model/file_io.h"

namespace model {

bool LoadDrawingFile(const std::wstring& path, Drawing& out)
{
    std::string text;
    return !path.empty() && ReadWholeFile(path, text) && ParseDrawingJson(text, out);
}

bool OpenDrawingFile(const std::wstring& path)
{
    Drawing loaded;
    if (!LoadDrawingFile(path, loaded))
        return false;
    loaded.path = path;
    ReplaceOpen(std::move(loaded));
    return true;
}

void OpenNewDrawing()
{
    ReplaceOpen(Drawing{});
}

bool SaveOpenDrawing(const std::wstring& path, int version, SaveKind kind)
{
    std::string text;
    if (path.empty() || !WriteDrawingJson(Open(), version, false, text) ||
        !WriteFileReplacing(path, text))
        return false;
    if (kind == SaveKind::Save) {
        Open().path = path;
        Open().modified = false;
    }
    return true;
}

} // namespace model
