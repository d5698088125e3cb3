/*
 * Shows the file-open or save dialog and returns the choice in the classic buffer of m_ofn. The
 * constructor fills m_ofn, which the caller may adjust before DoModal. DoModal tries the
 * Vista-style COM dialog if asked to, and falls back to the classic functions when that dialog
 * cannot be created. The COM route translates flags and filter, gathers the chosen paths and packs
 * them in the classic layout, so GetStartPosition and GetNextPathName read one format whichever
 * dialog ran.
 */
#include "afxdlgs.h"

#include "afximpl.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize, BOOL bVistaStyle)
    : CCommonDialog(pParentWnd), m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_bVistaStyle(bVistaStyle)
{
    m_ofn.lStructSize = dwSize != 0 ? dwSize : sizeof(m_ofn);
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    // m_ofn points into this object's own members, so the object must stay where it is and not be
    // copied. A caller expecting many files can set lpstrFile and nMaxFile to a larger buffer.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    // Cuts a longer name to MAX_PATH - 1 characters and always ends it with a null.
    if (lpszFileName != nullptr) lstrcpynW(m_szFileName, lpszFileName, MAX_PATH);
    if (lpszDefExt != nullptr) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFilter != nullptr) {
        // "text|pattern|text|pattern||": every "|" becomes the null that the system expects.
        m_strFilter = CString(lpszFilter, static_cast<int>(wcslen(lpszFilter)));
        // The string counts its length apart from its nulls, so the whole list survives. It must
        // not change while m_ofn points into it.
        m_strFilter.Replace(L'|', L'\0');
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal()
{
    // Set on every call, so an owner the caller put into m_ofn is replaced.
    m_ofn.hwndOwner = AfxFindDialogOwner(m_pParentWnd);
    if (m_bVistaStyle) {
        INT_PTR result = DoModalVista();
        // Only -1, a dialog that could not be created, leads to the classic one; a cancelled
        // dialog must not open a second.
        if (result != -1) return result;
    }
    return DoModalClassic();
}

INT_PTR CFileDialog::DoModalClassic()
{
    // FALSE stands for a cancel as well as for an error, such as a buffer too small for the
    // selection; both become IDCANCEL.
    BOOL ok = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

namespace {

// The (display text, pattern) pairs of a null-separated filter list.
std::vector<COMDLG_FILTERSPEC> FileTypes(LPCWSTR filter)
{
    // The pairs point into the filter text and copy nothing, so that text must outlive them.
    std::vector<COMDLG_FILTERSPEC> fileTypes;
    // "Text\0*.txt\0All\0*.*\0\0" gives two pairs, and the empty name after them ends the walk. A
    // text with no pattern behind it also ends it and is dropped.
    while (filter != nullptr && *filter != 0) {
        LPCWSTR name = filter;
        LPCWSTR pattern = name + wcslen(name) + 1;
        if (*pattern == 0) break;
        fileTypes.push_back({name, pattern});
        filter = pattern + wcslen(pattern) + 1;
    }
    return fileTypes;
}

// Carries over just the flags in the table; others, such as OFN_HIDEREADONLY, have no effect on
// the Vista dialog.
FILEOPENDIALOGOPTIONS VistaOptions(DWORD flags)
{
    struct Pair {
        DWORD ofn;
        FILEOPENDIALOGOPTIONS fos;
    };
    static const Pair pairs[] = {
        {OFN_ALLOWMULTISELECT, FOS_ALLOWMULTISELECT}, {OFN_FILEMUSTEXIST, FOS_FILEMUSTEXIST},
        {OFN_PATHMUSTEXIST, FOS_PATHMUSTEXIST},       {OFN_OVERWRITEPROMPT, FOS_OVERWRITEPROMPT},
        {OFN_NOCHANGEDIR, FOS_NOCHANGEDIR},           {OFN_NOVALIDATE, FOS_NOVALIDATE},
        {OFN_NODEREFERENCELINKS, FOS_NODEREFERENCELINKS}, {OFN_DONTADDTORECENT, FOS_DONTADDTORECENT},
        {OFN_FORCESHOWHIDDEN, FOS_FORCESHOWHIDDEN},   {OFN_CREATEPROMPT, FOS_CREATEPROMPT},
        {OFN_SHAREAWARE, FOS_SHAREAWARE},             {OFN_NOREADONLYRETURN, FOS_NOREADONLYRETURN},
        {OFN_NOTESTFILECREATE, FOS_NOTESTFILECREATE},
    };
    // Always set, because the result is handed back as file-system paths.
    FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM;
    for (const Pair& p : pairs) {
        if (flags & p.ofn) options |= p.fos;
    }
    return options;
}

// Returns an empty string for an item without a file-system path. The shell allocates the name, so
// it is freed here after copying.
std::wstring FileSystemPath(IShellItem* item)
{
    std::wstring path;
    LPWSTR name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name != nullptr) {
        path = name;
        CoTaskMemFree(name);
    }
    return path;
}

// The file-system paths of the items of a multiple selection. Asking each item for its path makes
// the shell bind every folder on the way from the desktop again; the items of one folder are named
// by that folder, bound once.
class SelectionPaths {
public:
    SelectionPaths() = default;
    ~SelectionPaths() { Forget(); }
    SelectionPaths(const SelectionPaths&) = delete;
    SelectionPaths& operator=(const SelectionPaths&) = delete;

    // Splits the item's ID list into its parent part and its last ID, and asks the parent folder
    // for the name. The folder stays bound between calls, so a run of items from one folder binds
    // it once. If any step fails or gives no text, the item itself is asked.
    std::wstring PathOf(IShellItem* item)
    {
        std::wstring path;
        PIDLIST_ABSOLUTE full = nullptr;
        if (FAILED(SHGetIDListFromObject(item, &full))) return FileSystemPath(item);
        PCUITEMID_CHILD child = ILFindLastID(full);
        // child points into full, so this distance is the size in bytes of the parent part,
        // without a closing empty item.
        UINT parentSize = static_cast<UINT>(reinterpret_cast<const BYTE*>(child) - reinterpret_cast<const BYTE*>(full));
        if (!SameParent(full, parentSize)) Bind(full, parentSize);
        STRRET name = {};
        if (folder_ != nullptr && SUCCEEDED(folder_->GetDisplayNameOf(child, SHGDN_FORPARSING, &name))) {
            path = TextOf(name, child);
        }
        // Freed only now: child points into this list, and TextOf may read the name out of it.
        CoTaskMemFree(full);
        return path.empty() ? FileSystemPath(item) : path;
    }

private:
    // The text of a shell name, freeing what it holds.
    static std::wstring TextOf(STRRET& name, PCUITEMID_CHILD child)
    {
        std::wstring text;
        if (name.uType == STRRET_WSTR && name.pOleStr != nullptr) {
            text = name.pOleStr;
            CoTaskMemFree(name.pOleStr);
        } else if (name.uType == STRRET_CSTR || name.uType == STRRET_OFFSET) {
            // With STRRET_OFFSET the text lies inside the item's own ID, uOffset bytes from its
            // start.
            const char* ansi = name.uType == STRRET_CSTR ? name.cStr : reinterpret_cast<const char*>(child) + name.uOffset;
            int size = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
            // The size counts the closing null: "a.txt" gives 6 and a text of 5 characters, while
            // 1 means empty and 0 a failure.
            if (size > 1) {
                text.resize(size - 1);
                MultiByteToWideChar(CP_ACP, 0, ansi, -1, &text[0], size);
            }
        }
        return text;
    }

    bool SameParent(PCIDLIST_ABSOLUTE full, UINT size) const
    {
        // Compares bytes, not meaning: a folder described by a different list is merely bound
        // again.
        return folder_ != nullptr && size == parent_.size() && memcmp(full, parent_.data(), size) == 0;
    }

    void Bind(PCIDLIST_ABSOLUTE full, UINT size)
    {
        Forget();
        parent_.assign(reinterpret_cast<const BYTE*>(full), reinterpret_cast<const BYTE*>(full) + size);
        // The parent's item list: the bytes before the last item, ended by an empty item.
        std::vector<BYTE> list(parent_);
        // A list ends with a two-byte size of zero. The copied part stops before the last item and
        // lacks it, so the shell would read past the end.
        list.resize(list.size() + sizeof(USHORT), 0);
        IShellFolder* desktop = nullptr;
        if (FAILED(SHGetDesktopFolder(&desktop))) return;
        auto* parent = reinterpret_cast<PCUIDLIST_RELATIVE>(list.data());
        // No parent bytes means the item lies directly on the desktop. The desktop's reference
        // passes to folder_, so it is not released here.
        if (size == 0) {
            folder_ = desktop;
            return;
        }
        // With folder_ null SameParent fails, so the next item tries to bind again.
        if (FAILED(desktop->BindToObject(parent, nullptr, IID_PPV_ARGS(&folder_)))) folder_ = nullptr;
        desktop->Release();
    }

    void Forget()
    {
        if (folder_ != nullptr) folder_->Release();
        folder_ = nullptr;
        parent_.clear();
    }

    IShellFolder* folder_ = nullptr;
    std::vector<BYTE> parent_;
};

std::vector<std::wstring> ChosenPaths(IFileDialog* dialog, BOOL open)
{
    std::vector<std::wstring> paths;
    IFileOpenDialog* openDialog = nullptr;
    IShellItemArray* items = nullptr;
    if (open && SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&openDialog)))) {
        if (SUCCEEDED(openDialog->GetResults(&items))) {
            // Lives only within this block, so its folder is released before DoModalVista calls
            // CoUninitialize.
            SelectionPaths selection;
            DWORD count = 0;
            items->GetCount(&count);
            for (DWORD i = 0; i < count; ++i) {
                IShellItem* item = nullptr;
                if (SUCCEEDED(items->GetItemAt(i, &item))) {
                    std::wstring path = selection.PathOf(item);
                    // Items without a path are left out; if none remains, DoModalVista reports
                    // IDCANCEL.
                    if (!path.empty()) paths.push_back(path);
                    item->Release();
                }
            }
            items->Release();
        }
        openDialog->Release();
    } else {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            std::wstring path = FileSystemPath(item);
            if (!path.empty()) paths.push_back(path);
            item->Release();
        }
    }
    return paths;
}

// Gives "C:\d" for "C:\d\a.txt", and an empty string for a path without a backslash.
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return std::wstring();
    // A drive's root keeps its backslash: "C:\".
    if (slash == 2 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, slash);
}

// The paths in the classic form: a single path, or the folder of the first and then every name
// (or the full path of a file in another folder), each ended by a null, and one more null.
std::wstring ClassicResult(const std::vector<std::wstring>& paths, bool multiple)
{
    std::wstring result;
    // front() needs at least one path, which DoModalVista checks before calling. Without multiple
    // selection only the first path is used.
    if (paths.size() == 1 || !multiple) {
        result = paths.front();
        result += L'\0';
    } else {
        std::wstring folder = FolderOf(paths.front());
        result = folder;
        result += L'\0';
        for (const std::wstring& path : paths) {
            bool inFolder = _wcsicmp(FolderOf(path).c_str(), folder.c_str()) == 0;
            // Without a backslash, npos + 1 wraps to 0 and the whole path is taken. "C:\d\a.txt"
            // and "C:\d\b.txt" together become "C:\d\0a.txt\0b.txt\0\0".
            size_t nameStart = path.rfind(L'\\') + 1;
            result += inFolder ? path.substr(nameStart) : path;
            result += L'\0';
        }
    }
    result += L'\0';
    return result;
}

} // namespace

INT_PTR CFileDialog::DoModalVista()
{
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    IFileDialog* dialog = nullptr;
    HRESULT created = CoCreateInstance(m_bOpenFileDialog ? CLSID_FileOpenDialog : CLSID_FileSaveDialog,
                                       nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog));
    if (FAILED(created)) {
        // Each successful initialisation, S_FALSE included, needs one CoUninitialize; a failed
        // one, as when the thread already uses another threading model, must have none.
        if (SUCCEEDED(init)) CoUninitialize();
        return -1;
    }

    // The flags add to the dialog's own defaults (for opening: the file and its path must exist).
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | VistaOptions(m_ofn.Flags));
    std::vector<COMDLG_FILTERSPEC> fileTypes = FileTypes(m_ofn.lpstrFilter);
    if (!fileTypes.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(fileTypes.size()), fileTypes.data());
        // Filter indexes count from 1, so zero is taken as no choice and selects the first type.
        dialog->SetFileTypeIndex(m_ofn.nFilterIndex != 0 ? m_ofn.nFilterIndex : 1);
    }
    if (m_ofn.lpstrDefExt != nullptr) dialog->SetDefaultExtension(m_ofn.lpstrDefExt);
    if (m_ofn.lpstrTitle != nullptr) dialog->SetTitle(m_ofn.lpstrTitle);
    // The result buffer doubles as input: what it holds before the call is the name first shown.
    if (m_ofn.lpstrFile != nullptr && m_ofn.lpstrFile[0] != 0) dialog->SetFileName(m_ofn.lpstrFile);
    if (m_ofn.lpstrInitialDir != nullptr && m_ofn.lpstrInitialDir[0] != 0) {
        IShellItem* folder = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(m_ofn.lpstrInitialDir, nullptr, IID_PPV_ARGS(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }

    INT_PTR result = IDCANCEL;
    // A cancel comes back as a failure code, which leaves the result at IDCANCEL.
    if (dialog->Show(m_ofn.hwndOwner) == S_OK) {
        std::vector<std::wstring> paths = ChosenPaths(dialog, m_bOpenFileDialog);
        if (!paths.empty()) {
            std::wstring text = ClassicResult(paths, (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0);
            // What does not fit the caller's buffer is not handed over at all.
            if (m_ofn.lpstrFile != nullptr && text.size() <= m_ofn.nMaxFile) {
                // The size includes both closing nulls, so a text of exactly nMaxFile characters
                // still fits. A string copy would stop at the first inner null.
                wmemcpy(m_ofn.lpstrFile, text.data(), text.size());
                result = IDOK;
            } else if (m_ofn.lpstrFile != nullptr && m_ofn.nMaxFile > 0) {
                m_ofn.lpstrFile[0] = 0;
            }
        }
    }
    // The dialog must be released while COM is still initialised on this thread.
    dialog->Release();
    if (SUCCEEDED(init)) CoUninitialize();
    return result;
}

// A position is a pointer into the result buffer, so it holds only while that buffer is unchanged.
// An empty buffer gives null and a loop over the files does not start.
POSITION CFileDialog::GetStartPosition() const
{
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == 0) return nullptr;
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    LPCWSTR buffer = m_ofn.lpstrFile;
    auto* current = reinterpret_cast<LPCWSTR>(pos);
    LPCWSTR second = buffer + wcslen(buffer) + 1;
    bool multiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && *second != 0;
    // A lone file is stored as one full path with an empty string behind it, so it is returned
    // whole and the walk ends.
    if (!multiple) {
        pos = nullptr;
        return CString(buffer);
    }
    // The first string is the folder; the names follow it.
    if (current == buffer) current = second;
    // For "C:\d\0a.txt\0b.txt\0\0" the first call returns "C:\d\a.txt" and moves pos to "b.txt";
    // the second returns "C:\d\b.txt" and sets pos to null.
    LPCWSTR next = current + wcslen(current) + 1;
    pos = *next != 0 ? reinterpret_cast<POSITION>(const_cast<LPWSTR>(next)) : nullptr;

    CString name(current);
    // ClassicResult writes files from other folders as full paths, which must not be put behind
    // the folder again.
    bool absolute = (name.GetLength() > 1 && name[1] == L':') || (name.GetLength() > 1 && name[0] == L'\\' && name[1] == L'\\');
    if (absolute) return name;
    CString folder(buffer);
    // A drive's root such as "C:\" already ends with a backslash.
    if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
    return folder + name;
}
