/*
 * Saves the open drawing and asks before unsaved changes are dropped. MayLeaveDrawing hands a Yes
 * to SaveDrawing, which turns to SaveDrawingAs while the drawing has no path; both end in
 * SaveUnder, and a false from there or from a cancelled dialog travels back up unchanged.
 */
#include "file_commands.h"

#include "drawing_window.h"
#include "model/host_drawing_api.h"
#include "protocol/host_protocol_api.h"

#include <commdlg.h>

namespace {

// Label and pattern alternate, each ended by a null; the literal's own terminator adds the second
// null that closes the list.
constexpr const wchar_t kFilter[] = L"Ulmora file (*.pls, *.ulcad)\0*.pls;*.ulcad\0All files (*.*)\0*.*\0";

bool SaveUnder(const std::wstring& path)
{
    if (VekHostSaveDrawing(path.c_str()) != 0) {
        ShowHostMessage(L"The drawing cannot be saved:\n" + path);
        return false;
    }
    VekHostLog((L"saved: " + path).c_str());
    return true;
}

} // namespace

std::wstring DrawingDisplayName()
{
    const wchar_t* path = VekFilGetCadDrawingPath();
    if (!path || !*path) return L"Untitled";
    std::wstring name = path;
    // Either separator counts: "C:\a/b.pls" gives "b.pls".
    size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

bool AskDrawingPath(HWND owner, bool save, std::wstring& path)
{
    // Must start empty, since the dialog reads it as the proposed file name.
    wchar_t buffer[MAX_PATH * 4] = L"";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = MAX_PATH * 4;
    dialog.lpstrDefExt = L"pls";
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    BOOL ok = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    SetFocus(owner);
    if (!ok) return false;
    path = buffer;
    return true;
}

bool SaveDrawingAs(HWND owner)
{
    std::wstring path;
    return AskDrawingPath(owner, true, path) && SaveUnder(path);
}

bool SaveDrawing(HWND owner)
{
    const wchar_t* path = VekFilGetCadDrawingPath();
    if (!path || !*path) return SaveDrawingAs(owner);
    return SaveUnder(path);
}

bool MayLeaveDrawing(HWND owner)
{
    if (!VekFilIsModified()) return true;
    std::wstring question = L"Save the changes to " + DrawingDisplayName() + L"?";
    VekHostLog((L"question: " + question).c_str());
    int answer = MessageBoxW(owner, question.c_str(), L"VEK", MB_YESNOCANCEL | MB_ICONQUESTION);
    SetFocus(owner);
    if (answer == IDYES) return SaveDrawing(owner);
    // A failed message box returns 0 and so counts as Cancel.
    return answer == IDNO;
}
