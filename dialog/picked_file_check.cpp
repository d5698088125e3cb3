#include "dialog/picked_file_check.h"

#include <windows.h>

#include <cwchar>

#include "host/VekLib.h"
#include "shell/workspace.h"

namespace {

// The longest path that the file dialog hands back whole.
const int kLongestWholePath = MAX_PATH - 1;
// A message names at most this many files.
const INT_PTR kNamedFiles = 5;

bool BeginsWithNoCase(const wchar_t* text, const CString& start)
{
    return _wcsnicmp(text, start, start.GetLength()) == 0;
}

// Whether the folder of path holds an entry with a longer name that begins with path's name: a
// path that the system cut to that entry's beginning.
bool LongerEntryBegins(const CString& path)
{
    CString name = FileNameOfPath(path);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path + L"*", &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool longer = false;
    do {
        longer = static_cast<int>(wcslen(found.cFileName)) > name.GetLength() && BeginsWithNoCase(found.cFileName, name);
    } while (!longer && FindNextFileW(find, &found));
    FindClose(find);
    return longer;
}

bool IsFile(const CString& path)
{
    if (wcspbrk(path, L"*?") != nullptr) return false;
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

PickedFile CheckPickedFile(const CString& path)
{
    if (path.GetLength() > kLongestWholePath) return PickedFile::TooLong;
    bool file = IsFile(path);
    if (path.GetLength() == kLongestWholePath && (!file || LongerEntryBegins(path))) return PickedFile::TooLong;
    return file ? PickedFile::Accepted : PickedFile::NotFound;
}

void ReportRefusedFiles(PickedFile reason, const CStringArray& paths)
{
    if (paths.GetSize() == 0) return;
    CString text = reason == PickedFile::TooLong ? L"선택한 파일의 경로가 한계초과(259자 이하)입니다.\n"
                                                 : L"선택한 파일을 찾을 수 없습니다.\n";
    text += L"다음 파일은 추가하지 않았습니다.";
    for (INT_PTR i = 0; i < paths.GetSize() && i < kNamedFiles; ++i) text += L"\n" + paths[i];
    if (paths.GetSize() > kNamedFiles) {
        CString more;
        more.Format(L"\n외 %d개", static_cast<int>(paths.GetSize() - kNamedFiles));
        text += more;
    }
    VekDlgMessageBox(text);
}
