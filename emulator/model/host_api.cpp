// What the host program and the tests do to the open drawing directly.
#include "model/host_drawing_api.h"

#include "model/drawing_files.h"
#include "model/drawing_json.h"
#include "model/file_io.h"
#include "model/model.h"

extern "C" {

VEKAPI int VekHostOpenDrawing(const wchar_t* path)
{
    return path && model::OpenDrawingFile(path) ? VEK_OK : VEK_FAILURE;
}

VEKAPI void VekHostNewDrawing(void)
{
    model::OpenNewDrawing();
}

VEKAPI void VekHostTouchDrawing(void)
{
    model::Open().modified = true;
}

VEKAPI int VekHostSaveDrawing(const wchar_t* path)
{
    return path && model::SaveOpenDrawing(path, model::kCurrentFormatVersion,
                                          model::SaveKind::Save)
               ? VEK_OK
               : VEK_FAILURE;
}

VEKAPI int VekHostDumpDrawing(const wchar_t* path)
{
    std::string text;
    return path && model::WriteDrawingJson(model::Open(), model::kCurrentFormatVersion, true, text) &&
                   model::WriteFileReplacing(path, text)
               ? VEK_OK
               : VEK_FAILURE;
}

VEKAPI void VekHostDropTransientSegments(void)
{
    model::DropTransientSegments();
}

} // extern "C"
