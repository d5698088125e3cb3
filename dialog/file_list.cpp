#include "dialog/file_list.h"

#include <afxdlgs.h>

#include <cwctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "dialog/TilomerDlg.h"
#include "dialog/picked_file_check.h"

INT_PTR CiStCStringArray::FindNoCase(CString text) const
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i).CompareNoCase(text) == 0) return i;
    }
    return -1;
}

namespace {

// One multiple selection may fill this many characters of paths.
const DWORD kPickBufferLength = 256200;

} // namespace

int PickFiles(CString initialFolder, CString filter, CStringArray& paths, CStringArray& names,
              CStringArray& folders)
{
    initialFolder.Replace(L'/', L'\\');
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, filter, nullptr, 0, TRUE);
    dialog.m_ofn.lpstrInitialDir = initialFolder;
    std::vector<WCHAR> buffer(kPickBufferLength, L'\0');
    dialog.m_ofn.lpstrFile = buffer.data();
    dialog.m_ofn.nMaxFile = kPickBufferLength;
    if (dialog.DoModal() != IDOK) return -1;

    // Only what names the very file picked is taken; the rest is refused with a message.
    int count = 0;
    CStringArray tooLong, notFound;
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) {
        CString path = dialog.GetNextPathName(pos);
        PickedFile check = CheckPickedFile(path);
        if (check != PickedFile::Accepted) {
            (check == PickedFile::TooLong ? tooLong : notFound).Add(path);
            continue;
        }
        int slash = path.ReverseFind(L'\\');
        paths.Add(path);
        names.Add(path.Mid(slash + 1));
        folders.Add(path.Left(slash > 0 ? slash : 0));
        ++count;
    }
    ReportRefusedFiles(PickedFile::TooLong, tooLong);
    ReportRefusedFiles(PickedFile::NotFound, notFound);
    return count;
}

namespace {

// A key that is the same for two paths exactly when CompareNoCase finds them equal (it compares
// character by character after towlower).
std::wstring NoCaseKey(LPCWSTR path)
{
    std::wstring key(path);
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
    return key;
}

} // namespace

void TilomerDlg::OnFileAdd()
{
    CStringArray paths, names, folders;
    int picked = PickFiles(m_strFolderName, L"Ulmora file (*.pls, *.ulcad) | *.pls;*.ulcad; ||", paths, names,
                           folders);
    if (picked == -1 || paths.GetSize() == 0) return;
    m_strFolderName = folders[0];
    // The listed paths, looked up in constant time as the pick is added.
    std::unordered_set<std::wstring> listed;
    for (INT_PTR i = 0; i < m_arrFilePaths.GetSize(); ++i) listed.insert(NoCaseKey(m_arrFilePaths[i]));
    // The list is drawn once when all rows are in, not at every row.
    m_listFiles.SendMessage(WM_SETREDRAW, FALSE);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        if (!listed.insert(NoCaseKey(paths[i])).second) continue;
        m_arrFilePaths.Add(paths[i]);
        m_arrFileNames.Add(names[i]);
        int row = m_listFiles.InsertItem(m_listFiles.GetItemCount(), names[i]);
        m_listFiles.SetItemText(row, 1, folders[i]);
    }
    m_listFiles.SendMessage(WM_SETREDRAW, TRUE);
    ::InvalidateRect(m_listFiles.m_hWnd, nullptr, TRUE);
}

void TilomerDlg::OnDeleteAll()
{
    m_arrFilePaths.RemoveAll();
    m_arrFileNames.RemoveAll();
    m_listFiles.DeleteAllItems();
}

void TilomerDlg::OnDeleteSelected()
{
    for (int i = m_listFiles.GetItemCount() - 1; i >= 0; --i) {
        if (m_listFiles.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) {
            m_arrFilePaths.RemoveAt(i);
            m_arrFileNames.RemoveAt(i);
            m_listFiles.DeleteItem(i);
        }
    }
}
