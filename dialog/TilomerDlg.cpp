/*
 * Connects the dialog's controls to its members. OnInitDialog attaches the controls, fills the
 * combo box, loads the stored settings and then matches the orientation buttons to the placement
 * mode. The click handlers keep these in step, and OK stores the settings before the dialog
 * closes.
 */
#include "dialog/TilomerDlg.h"

IMPLEMENT_DYNAMIC(TilomerDlg, CDialog)

TilomerDlg::TilomerDlg(CWnd* pParent) : CDialog(IDD_TILOMER, pParent), m_nArrange(1), m_nDir(0) {}

TilomerDlg::~TilomerDlg() = default;

void TilomerDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILE_LIST, m_listFiles);
    DDX_Radio(pDX, IDC_ARRANGE_MANUAL, m_nArrange);
    DDX_Radio(pDX, IDC_DIR_VERTICAL, m_nDir);
    DDX_Control(pDX, IDC_SCALE_POLICY, m_comboScalePolicy);
}

BEGIN_MESSAGE_MAP(TilomerDlg, CDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_ARRANGE_MANUAL, IDC_ARRANGE_AUTO, OnArrangeClicked)
    ON_BN_CLICKED(IDC_FILE_ADD, OnFileAdd)
    ON_BN_CLICKED(IDC_DELETE_ALL, OnDeleteAll)
    ON_BN_CLICKED(IDC_DELETE_SELECTED, OnDeleteSelected)
    ON_BN_CLICKED(IDOK, OnClickedOk)
    ON_CBN_SELCHANGE(IDC_SCALE_POLICY, OnScalePolicyChange)
END_MESSAGE_MAP()

namespace {

const LPCWSTR kScalePolicyTexts[] = {
    L"축척이 다를 경우 표제란에 도형을 맞춥니다.",
    L"축척이 다를 경우 도형의 크기는 바뀌지 않습니다.",
    L"도형프레임으로 전체 이동 후 축척 1로 맞춥니다.",
};

} // namespace

BOOL TilomerDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_comboScalePolicy and m_listFiles to
    // their windows; neither can be used before it.
    CDialog::OnInitDialog();
    for (LPCWSTR text : kScalePolicyTexts) m_comboScalePolicy.AddString(text);
    // Comes after the entries are added, since it selects one of them, and before m_nArrange is
    // tested below.
    LoadSettings();
    BOOL orientationEnabled = m_nArrange != 0;
    GetDlgItem(IDC_DIR_VERTICAL)->EnableWindow(orientationEnabled);
    GetDlgItem(IDC_DIR_HORIZONTAL)->EnableWindow(orientationEnabled);
    m_listFiles.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_listFiles.InsertColumn(0, L"파일명칭", LVCFMT_LEFT, 150);
    m_listFiles.InsertColumn(1, L"전체경로", LVCFMT_LEFT, 300);
    return TRUE;
}

void TilomerDlg::OnArrangeClicked(UINT)
{
    // Until this call m_nArrange still holds the choice from before the click.
    UpdateData(TRUE);
    if (m_nArrange == 0) {
        GetDlgItem(IDC_DIR_VERTICAL)->EnableWindow(FALSE);
        GetDlgItem(IDC_DIR_HORIZONTAL)->EnableWindow(FALSE);
    } else if (m_nArrange == 1) {
        GetDlgItem(IDC_DIR_VERTICAL)->EnableWindow(TRUE);
        GetDlgItem(IDC_DIR_HORIZONTAL)->EnableWindow(TRUE);
    }
}

// DoDataExchange attaches the combo box but does not transfer its selection, so this handler keeps
// the index that SaveSettings writes.
void TilomerDlg::OnScalePolicyChange() { m_nScalePolicy = m_comboScalePolicy.GetCurSel(); }

void TilomerDlg::OnClickedOk()
{
    SaveSettings();
    CDialog::OnOK();
}
