// What the host program and the tests do to the open drawing directly.
#include "model/host_drawing_api.h"

#include "model/drawing_files.h"
#include "model/drawing_json.h"
#include "model/model.h"
#include "model/text.h"

namespace {

// Owns the characters that VekHostOpenFailure points to, so they outlive that call.
std::wstring g_openFailure;

} // namespace

extern "C" {

VEKAPI int VekHostOpenDrawing(const wchar_t* path)
{
    // Stays the reason when path is null, because OpenDrawingFile is then not called.
    std::string why = "no file was named";
    bool opened = path && model::OpenDrawingFile(path, &why);
    // Cleared on every call, so a successful open leaves an empty text rather than the previous
    // reason.
    g_openFailure.clear();
    if (!opened)
        model::FromUtf8(why, g_openFailure);
    return opened ? VEK_OK : VEK_FAILURE;
}

VEKAPI const wchar_t* VekHostOpenFailure(void)
{
    return g_openFailure.c_str();
}

VEKAPI void VekHostNewDrawing(void)
{
    model::OpenNewDrawing();
}

VEKAPI void VekHostTouchDrawing(void)
{
    // Only the flag is set: no segment is noted as changed, so TakeChanges reports nothing new for
    // it.
    model::Open().modified = true;
}

VEKAPI int VekHostSaveDrawing(const wchar_t* path)
{
    // A null path fails before SaveOpenDrawing is reached.
    return path && model::SaveOpenDrawing(path, model::kCurrentFormatVersion,
                                          model::SaveKind::Save)
               ? VEK_OK
               : VEK_FAILURE;
}

VEKAPI int VekHostDumpDrawing(const wchar_t* path)
{
    return path && model::WriteDrawingFile(model::Open(), path, model::kCurrentFormatVersion, true)
               ? VEK_OK
               : VEK_FAILURE;
}

VEKAPI void VekHostDropTransientSegments(void)
{
    model::DropTransientSegments();
}

} // extern "C"
