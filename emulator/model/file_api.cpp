// Fil: opening, saving and inserting drawing files, and the zoom window.
#include <cmath>
#include <string>

#include "host/VekLib.h"
#include "model/drawing_files.h"
#include "model/drawing_json.h"
#include "model/geometry.h"
#include "model/insert_source.h"

using model::Open;

namespace {

// A null or empty path saves under the drawing's own path.
std::wstring SavePath(const wchar_t* path)
{
    return path && *path ? std::wstring(path) : Open().path;
}

int Result(bool ok)
{
    return ok ? VEK_OK : VEK_FAILURE;
}

} // namespace

extern "C" {

// A null path fails without reaching OpenDrawingFile; flag has no effect.
VEKAPI int VekFilLoadCadDrawing(const wchar_t* path, int flag)
{
    (void)flag;
    return Result(path && model::OpenDrawingFile(path));
}

VEKAPI int VekFilSaveCadDrawing(const wchar_t* path, int flag)
{
    (void)flag;
    return Result(model::SaveOpenDrawing(SavePath(path), model::kCurrentFormatVersion,
                                         model::SaveKind::Save));
}

VEKAPI int VekFilSaveCadDrawingVersion(const wchar_t* path, int flag, int version)
{
    (void)flag;
    // An unknown version is refused before any saving starts.
    if (!model::IsKnownFormatVersion(version))
        return VEK_FAILURE;
    return Result(model::SaveOpenDrawing(SavePath(path), version, model::SaveKind::Save));
}

VEKAPI int VekFilSaveCadDrawingAsTmpFile(const wchar_t* path)
{
    // A path is required here, with no fallback to the drawing's own: a copy must name its target.
    return Result(path && *path &&
                  model::SaveOpenDrawing(path, model::kCurrentFormatVersion, model::SaveKind::Copy));
}

VEKAPI int VekFilInitCadDrawing(void)
{
    model::OpenNewDrawing();
    return VEK_OK;
}

VEKAPI int VekFilIsModified(void)
{
    return Open().modified ? 1 : 0;
}

VEKAPI const wchar_t* VekFilGetCadDrawingPath(void)
{
    // The returned pointer refers to this one shared string, so the next call may change or free
    // the text. A caller that needs it longer must copy it.
    static std::wstring path;
    path = Open().path;
    return path.c_str();
}

// Works on copies and does all that can fail first: arguments, reading the file, moving the
// elements. Only then are the result list and the open drawing touched, so a failure adds no
// segments.
VEKAPI int VekFilInsertCadDrawing2(const wchar_t* path, VekPoint point, double angle, int list,
                                   int flag)
{
    (void)flag;
    if (!path || !model::ValidList(list) || !std::isfinite(point.x) || !std::isfinite(point.y) ||
        !std::isfinite(angle))
        return VEK_FAILURE;
    std::vector<model::Segment> copies;
    // Segments are asked for the frame that is current now, so the caller has to set the frame
    // first.
    if (!model::TakeFileSegments(path, Open().currentFrame, copies))
        return VEK_FAILURE;

    // The file's own coordinate origin lands on the point; frame origins play no part.
    const model::Similarity move{{0.0, 0.0}, {point.x, point.y}, angle, 1.0};
    for (model::Segment& segment : copies) {
        for (model::Element& element : segment.elements)
            if (!model::TransformElement(element, move))
                return VEK_FAILURE;
        segment.source = std::wstring(path);
    }

    // The list's old content is replaced, even when the file gave no segments: it is then empty,
    // the result is still VEK_OK and the drawing is not marked modified.
    std::vector<int>& inserted = model::ResultList(list);
    inserted.clear();
    // The new numbers are listed in the order of the copies. Moving from a copy empties the
    // segment but not the vector, so the check of copies below still works.
    for (model::Segment& copy : copies)
        inserted.push_back(model::AddSegment(std::move(copy)).id);
    if (!copies.empty())
        Open().modified = true;
    return VEK_OK;
}

VEKAPI int VekFilFitZoom2(double x1, double y1, double x2, double y2)
{
    for (double v : {x1, y1, x2, y2})
        if (!std::isfinite(v))
            return VEK_FAILURE;
    // The corners are stored as given, without putting them in order, and the drawing does not
    // count as modified.
    Open().zoom = std::array<double, 4>{x1, y1, x2, y2};
    return VEK_OK;
}

} // extern "C"
