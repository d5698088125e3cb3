#include "shell/copy_names.h"

#include <windows.h>

#include <string>
#include <unordered_set>

#include "shell/batch_state.h"
#include "shell/workspace.h"

namespace {

using NameSet = std::unordered_set<std::wstring>;

bool s_read = false;   // whether the names below belong to this pass
CString s_readFolder;  // the workspace whose names were read
NameSet s_foundNames;  // what it held when the pass began
NameSet s_givenNames;  // the names given to this pass's copies

// A name as the file system tells names apart: without regard to case, and without the dots and
// blanks at its end, which Windows drops from a file name.
std::wstring NameKey(const wchar_t* name, size_t length)
{
    while (length > 0 && (name[length - 1] == L'.' || name[length - 1] == L' ')) --length;
    std::wstring key(name, length);
    if (!key.empty()) CharLowerBuffW(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

// The key of a path in the workspace: of the part after the workspace folder.
std::wstring PathKey(const CString& path)
{
    const int start = g_tempFolder.GetLength();
    return NameKey(static_cast<LPCWSTR>(path) + start, static_cast<size_t>(path.GetLength() - start));
}

void ReadWorkspaceNames()
{
    s_read = true;
    s_readFolder = g_tempFolder;
    s_foundNames.clear();
    s_givenNames.clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(JoinStrings(g_tempFolder, L"*"), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") s_foundNames.insert(NameKey(name.c_str(), name.size()));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Reads the workspace for the pass's first copy, and again should the workspace folder change.
void KnowWorkspaceNames()
{
    if (!s_read || s_readFolder != g_tempFolder) ReadWorkspaceNames();
}

// The workspace followed by the drawing's file name, with numbers put before the dot of the
// name's type until `taken` lets the name go: a.pls, a1.pls, a12.pls, a123.pls. Dots at the end
// of the name stay at its end (b.ulcad. gives b1.ulcad., still of the "ulcad" type); a name
// without a type gets the numbers at its end.
template <class Taken>
CString FreeCopyPath(int index, Taken taken)
{
    CString path = JoinStrings(g_tempFolder, FileNameOfPath(g_batchFiles[index]));
    const int nameStart = g_tempFolder.GetLength();
    for (int n = 1; taken(PathKey(path)); ++n) {
        int end = path.GetLength();
        while (end > nameStart && path[end - 1] == L'.') --end;
        int dot = path.Left(end).ReverseFind(L'.');
        if (dot < nameStart) dot = end;
        CString number;
        number.Format(L"%d", n);
        path.Insert(dot, number);
    }
    s_givenNames.insert(PathKey(path));
    return path;
}

// The key of record `index`'s path when it names a file in the workspace, else empty.
std::wstring OwnCopyKey(int index)
{
    const CString& own = g_drawings[index].path;
    if (own.GetLength() <= g_tempFolder.GetLength() || own.Left(g_tempFolder.GetLength()).CompareNoCase(g_tempFolder) != 0)
        return std::wstring();
    return PathKey(own);
}

} // namespace

void ForgetWorkspaceNames()
{
    s_read = false;
    s_foundNames.clear();
    s_givenNames.clear();
}

CString FigureCopyPath(int index)
{
    KnowWorkspaceNames();
    const std::wstring own = OwnCopyKey(index);
    return FreeCopyPath(index, [&own](const std::wstring& key) {
        return s_givenNames.count(key) > 0 || (s_foundNames.count(key) > 0 && key != own);
    });
}

CString ConvertedCopyPath(int index)
{
    KnowWorkspaceNames();
    return FreeCopyPath(index, [](const std::wstring& key) {
        return s_givenNames.count(key) > 0 || s_foundNames.count(key) > 0;
    });
}
