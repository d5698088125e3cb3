// Common dialogs of the application framework: the file dialog CFileDialog.
#pragma once

#include "afxwin.h"

#include <commdlg.h>

class CCommonDialog : public CDialog {
public:
    explicit CCommonDialog(CWnd* pParentWnd) : CDialog(0, pParentWnd) {}
};

// The file-open (or save) dialog. m_ofn carries the settings: lpstrFile and nMaxFile the result
// buffer, lpstrInitialDir the starting folder, Flags the OFN_ options. In the Vista style it is
// the system's IFileOpenDialog; the result is written to lpstrFile as the classic dialog does it:
// one full path, or with OFN_ALLOWMULTISELECT and several files the folder and then each name,
// separated by nulls and ended by two.
class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr,
                         LPCWSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCWSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                         BOOL bVistaStyle = TRUE);
    ~CFileDialog() override = default;

    OPENFILENAMEW m_ofn;

    // IDOK when the user chose files, IDCANCEL otherwise (also when they do not fit the buffer).
    INT_PTR DoModal() override;

    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

private:
    INT_PTR DoModalVista();
    INT_PTR DoModalClassic();

    BOOL m_bOpenFileDialog;
    BOOL m_bVistaStyle;
    CString m_strFilter; // the filter with its "|" turned into nulls
    CString m_strDefExt;
    WCHAR m_szFileName[MAX_PATH] = {};
};
