#include "shell/workspace_guard.h"

#include <windows.h>

#include <string>

#include "host/VekLib.h"
#include "shell/batch_state.h"
#include "shell/workspace.h"

namespace {

// The path as the file system names it: full, long names, backslashes, small letters.
std::wstring CanonicalPath(const CString& path)
{
    CString slashed(path);
    slashed.Replace(L'/', L'\\');
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(slashed, static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(slashed, static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size()) return std::wstring();
    full.resize(length);
    std::wstring longer(full.size() + MAX_PATH, L'\0');
    DWORD longLength = GetLongPathNameW(full.c_str(), &longer[0], static_cast<DWORD>(longer.size()));
    if (longLength > 0 && longLength < longer.size()) full.assign(longer.c_str(), longLength);
    if (!full.empty()) CharLowerBuffW(&full[0], static_cast<DWORD>(full.size()));
    return full;
}

// Whether the file lies in the workspace folder or below it, where the batch's start deletes it.
bool InWorkspace(const CString& path)
{
    if (path.IsEmpty()) return false;
    std::wstring folder = CanonicalPath(GetTempFolder());
    const std::wstring file = CanonicalPath(path);
    if (folder.empty() || file.empty()) return false;
    if (folder.back() != L'\\') folder += L'\\';
    return file.compare(0, folder.size(), folder) == 0;
}

} // namespace

bool HostDrawingOutsideWorkspace()
{
    if (!InWorkspace(g_hostDrawingPath)) return true;
    VekDlgMessageBox(L"현재 도면이 작업폴더(vek_ap\\Tmp)에 있습니다.\n다른 폴더에 저장하신 후에 작업하십시요!");
    return false;
}

bool BatchOutsideWorkspace()
{
    for (int i = 0; i < g_batchFiles.GetSize(); ++i) {
        if (InWorkspace(g_batchFiles[i])) {
            VekDlgMessageBox(L"작업폴더(vek_ap\\Tmp)에 있는 도면은 합성할수 없습니다.\n다른 폴더로 옮기신 후에 작업하십시요!");
            return false;
        }
    }
    return true;
}
