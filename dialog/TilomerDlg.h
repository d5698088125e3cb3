// The composition dialog "도면일괄합성": the batch of drawing files, the placement mode, the
// orientation and the scale policy of one composition run.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "dialog/file_list.h"
#include "dialog/resource.h"

class TilomerDlg : public CDialog {
    DECLARE_DYNAMIC(TilomerDlg)
public:
    explicit TilomerDlg(CWnd* pParent = nullptr);
    ~TilomerDlg() override;

    enum { IDD = IDD_TILOMER };

    CString m_strFolderName;          // where the file-open dialog starts
    CListCtrl m_listFiles;            // control 5001
    CiStCStringArray m_arrFilePaths;  // full paths, in list order
    CStringArray m_arrFileNames;      // file names, same order
    int m_nArrange;                   // 0 manual, 1 automatic placement
    int m_nDir;                       // 0 vertical, 1 horizontal
    CComboBox m_comboScalePolicy;     // control 12010
    int m_nScalePolicy;               // index of the chosen scale-policy entry

    // Reads the stored settings into the dialog (writing back the default of any that cannot
    // be read), and writes the dialog's settings.
    void LoadSettings();
    void SaveSettings();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnArrangeClicked(UINT nID);
    afx_msg void OnFileAdd();
    afx_msg void OnDeleteAll();
    afx_msg void OnDeleteSelected();
    afx_msg void OnClickedOk();
    afx_msg void OnScalePolicyChange();

    DECLARE_MESSAGE_MAP()
};
