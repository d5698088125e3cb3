#include "shell/workspace.h"

#include <windows.h>

#include "shell/batch_state.h"

CString JoinStrings(CString a, CString b)
{
    CString joined(a);
    joined += b;
    return joined;
}

CString GetTempFolder() { return JoinStrings(g_hostDir, L"\\vek_ap\\Tmp\\"); }

int SplitString(CString separator, CString text, CStringArray& pieces)
{
    pieces.RemoveAll();
    int count = 0;
    int start = 0;
    // An empty separator would match everywhere without moving on: the whole text is one piece.
    if (!separator.IsEmpty()) {
        for (int pos = text.Find(separator, start); pos >= 0; pos = text.Find(separator, start)) {
            if (start < pos) {
                pieces.Add(text.Mid(start, pos - start));
                ++count;
            }
            start = pos + separator.GetLength();
        }
    }
    CString rest = text.Mid(start);
    if (!rest.IsEmpty()) {
        pieces.Add(rest);
        ++count;
    }
    return count;
}

CString FileNameOfPath(const CString& path)
{
    int end = path.GetLength();
    while (end > 0 && path[end - 1] == L'\\') --end;
    const CString trimmed = path.Left(end);
    return trimmed.Mid(trimmed.ReverseFind(L'\\') + 1);
}

namespace {

// Creates prefix + piece unless the piece names a file (has a dot). True when it was tried.
// The folder is handed to the system with backslashes: a name that starts with "/" would
// otherwise be read as a path outside the drives by some Windows layers.
bool TryCreateFolder(const CString& prefix, const CString& piece)
{
    if (piece.Find(L'.') >= 0) return false;
    CString folder = JoinStrings(prefix, piece);
    folder.Replace(L'/', L'\\');
    CreateDirectoryW(folder, nullptr);
    return true;
}

} // namespace

int CreateFolderPath(CString path)
{
    path.Replace(L'\\', L'/');
    CString prefix;
    int start = 0;
    int count = 0;
    for (int pos = path.Find(L'/', start); pos >= 0; pos = path.Find(L'/', start)) {
        CString piece = path.Mid(start, pos - start);
        if (TryCreateFolder(prefix, piece)) ++count;
        prefix += piece;
        prefix += L'/';
        start = pos + 1;
    }
    if (TryCreateFolder(prefix, path.Mid(start))) ++count;
    return count;
}

int DeleteFolderTree(CString path)
{
    if (path.IsEmpty()) return 0;
    CString p(path);
    p.Replace(L'/', L'\\');
    while (!p.IsEmpty() && p[p.GetLength() - 1] == L'\\') p = p.Left(p.GetLength() - 1);
    // A path that names no folder (nothing but separators, or a bare drive) is never searched:
    // the search would stand for the current folder and delete it.
    if (p.IsEmpty() || p[p.GetLength() - 1] == L':') return 0;

    CFileFind finder;
    BOOL more = finder.FindFile(p);
    if (!more) return 0;
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        if (finder.IsDirectory()) {
            CString inner;
            inner.Format(L"%s\\*.*", (LPCWSTR)finder.GetFilePath());
            DeleteFolderTree(inner);
        } else {
            DeleteFileW(finder.GetFilePath());
        }
    }
    CString root = finder.GetRoot();
    finder.Close();
    Sleep(1);
    return RemoveDirectoryW(root) ? 1 : 0;
}
