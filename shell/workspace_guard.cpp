#include "shell/workspace_guard.h"

#include <windows.h>

#include <string>
#include <unordered_map>

#include "host/VekLib.h"
#include "shell/batch_state.h"
#include "shell/workspace.h"

namespace {

std::wstring Lower(std::wstring text)
{
    if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The full path, backslashes; empty when there is none.
std::wstring FullPath(const CString& path)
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
    return full;
}

// Folders as the file system names them (long names, small letters), by their full path. Asking
// for a folder's long names looks up every level of it, and a batch's drawings mostly share
// a few folders: each is asked once.
class CanonicalFolders {
public:
    // The full path with its folder in long names, all in small letters.
    std::wstring Of(const CString& path)
    {
        const std::wstring full = FullPath(path);
        const size_t slash = full.rfind(L'\\');
        if (slash == std::wstring::npos) return Lower(full);
        return Folder(full.substr(0, slash + 1)) + Lower(full.substr(slash + 1));
    }

private:
    // The folder (a full path ending in a backslash) in long names and small letters.
    const std::wstring& Folder(const std::wstring& folder)
    {
        auto known = known_.find(folder);
        if (known != known_.end()) return known->second;
        std::wstring longer(folder.size() + MAX_PATH, L'\0');
        DWORD length = GetLongPathNameW(folder.c_str(), &longer[0], static_cast<DWORD>(longer.size()));
        std::wstring canonical = length > 0 && length < longer.size() ? longer.substr(0, length) : folder;
        if (canonical.back() != L'\\') canonical += L'\\';
        return known_.emplace(folder, Lower(canonical)).first->second;
    }

    std::unordered_map<std::wstring, std::wstring> known_;
};

// Whether the file lies in the workspace folder (canonical, with its final backslash) or below
// it, where the batch's start deletes it.
bool InWorkspace(const CString& path, const std::wstring& workspace, CanonicalFolders& folders)
{
    if (path.IsEmpty() || workspace.empty()) return false;
    const std::wstring file = folders.Of(path);
    return !file.empty() && file.compare(0, workspace.size(), workspace) == 0;
}

// The workspace folder as the file system names it, with its final backslash; empty when it has
// no full path.
std::wstring Workspace(CanonicalFolders& folders)
{
    std::wstring folder = folders.Of(GetTempFolder());
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

} // namespace

bool HostDrawingOutsideWorkspace()
{
    CanonicalFolders folders;
    if (!InWorkspace(g_hostDrawingPath, Workspace(folders), folders)) return true;
    VekDlgMessageBox(L"현재 도면이 작업폴더(vek_ap\\Tmp)에 있습니다.\n다른 폴더에 저장하신 후에 작업하십시요!");
    return false;
}

bool BatchOutsideWorkspace()
{
    CanonicalFolders folders;
    const std::wstring workspace = Workspace(folders);
    for (int i = 0; i < g_batchFiles.GetSize(); ++i) {
        if (InWorkspace(g_batchFiles[i], workspace, folders)) {
            VekDlgMessageBox(L"작업폴더(vek_ap\\Tmp)에 있는 도면은 합성할수 없습니다.\n다른 폴더로 옮기신 후에 작업하십시요!");
            return false;
        }
    }
    return true;
}
