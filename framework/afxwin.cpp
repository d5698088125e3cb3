/*
 * Ties framework objects to system windows and routes messages to them. SubclassWindow installs
 * AfxWndProc and records the object in a map of the thread; AfxWndProc finds it there and calls
 * its WindowProc, which offers WM_COMMAND to the message maps and passes what is left to the
 * window's former procedure. CDialog::DoModal builds a dialog from the current module's resources,
 * AfxDlgProc attaches the object, and the exchange functions move values between controls and
 * members.
 */
#include "afxwin.h"

#include "afximpl.h"

#include <commctrl.h>

#include <map>
#include <memory>

// --- message maps -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // Ends every chain of maps: no entries but the end mark, and no base map.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    // Walks from the object's own map towards the base maps and stops at the first match, so a
    // derived class's entry wins over one of its base for the same command.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != WM_COMMAND || e->nCode != static_cast<UINT>(nCode)) continue;
            if (nID < e->nID || nID > e->nLastID) continue;
            if (e->nSig == AfxSigCmd_RANGE) {
                void (CCmdTarget::*handler)(UINT);
                // The table stores every handler as one pointer type, so a range handler gets its
                // real signature back by copying the bytes. Both pointer types must have the same
                // size.
                memcpy(&handler, &e->pfn, sizeof(handler));
                (this->*handler)(nID);
            } else {
                (this->*(e->pfn))();
            }
            return TRUE;
        }
    }
    return FALSE;
}

// --- module state -----------------------------------------------------------------------------

namespace {

// The state of the module this copy of the framework is linked into. Its instance handle is the
// module that holds this code, found from an address inside it.
AFX_MODULE_STATE& StaticModuleState()
{
    // Built on first use, so it exists even for a CWinApp constructed as a global object.
    static AFX_MODULE_STATE state = [] {
        HMODULE self = nullptr;
        // The reference count is left alone, so the handle needs no FreeLibrary and does not keep
        // the module loaded.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&StaticModuleState), &self);
        return AFX_MODULE_STATE{self, self, nullptr};
    }();
    return state;
}

// The state in effect while no module has made its own current: the host program's.
AFX_MODULE_STATE& ProcessModuleState()
{
    static AFX_MODULE_STATE state = {GetModuleHandleW(nullptr), GetModuleHandleW(nullptr), nullptr};
    return state;
}

AFX_MODULE_STATE* g_currentModuleState = nullptr;

} // namespace

AFX_MODULE_STATE* AfxGetModuleState()
{
    return g_currentModuleState ? g_currentModuleState : &ProcessModuleState();
}

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &StaticModuleState(); }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState)
    : m_pPrevModuleState(g_currentModuleState)
{
    // Nested scopes must end in reverse order, since each destructor puts back the state it found.
    // The pointer is shared by all threads, not kept per thread.
    g_currentModuleState = pModuleState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { g_currentModuleState = m_pPrevModuleState; }

// --- application object -----------------------------------------------------------------------

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_pszAppName(lpszAppName), m_hInstance(nullptr)
{
    StaticModuleState().m_pCurrentWinApp = this;
}

CWinApp::~CWinApp()
{
    // A later application object may have taken the place; its registration must stay.
    if (StaticModuleState().m_pCurrentWinApp == this) StaticModuleState().m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return StaticModuleState().m_pCurrentWinApp; }

// --- windows ----------------------------------------------------------------------------------

namespace {

// Windows belong to the thread that created them, and the framework objects of a thread's
// windows are only touched on that thread.
thread_local std::map<HWND, CWnd*> t_permanentMap;
// The map owns these objects, which FromHandle creates for windows without one. A pointer to them
// must not be kept past DeleteTemporaryWindows.
thread_local std::map<HWND, std::unique_ptr<CWnd>> t_temporaryMap;

// Frees the temporary objects of windows that no longer exist.
void DeleteTemporaryWindows()
{
    for (auto it = t_temporaryMap.begin(); it != t_temporaryMap.end();) {
        if (IsWindow(it->first)) {
            ++it;
        } else {
            // With a null handle the destructor does not look into the permanent map.
            it->second->m_hWnd = nullptr;
            it = t_temporaryMap.erase(it);
        }
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd()
{
    // Only the object in the permanent map undoes the subclassing; a temporary one merely carries
    // the handle.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = t_permanentMap.find(hWnd);
    return it == t_permanentMap.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr) return nullptr;
    // The permanent object comes first, so callers reach the one that has the window's own
    // handlers and data.
    if (CWnd* permanent = FromHandlePermanent(hWnd)) return permanent;
    std::unique_ptr<CWnd>& temporary = t_temporaryMap[hWnd];
    if (!temporary) {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = hWnd;
    }
    return temporary.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Keeps one object to a window and one window to an object on this thread.
    if (m_hWnd != nullptr || hWnd == nullptr || FromHandlePermanent(hWnd) != nullptr) return FALSE;
    m_hWnd = hWnd;
    // Entered before the procedure is swapped: AfxWndProc sends messages for an unknown window to
    // DefWindowProcW, past the window's former procedure.
    t_permanentMap[hWnd] = this;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // Keeping AfxWndProc as its own predecessor would make DefWindowProc call back into it without
    // end.
    m_pfnSuper = previous != &AfxWndProc ? previous : nullptr;
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr && m_pfnSuper != nullptr) {
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    Detach();
    return hWnd;
}

void CWnd::Detach()
{
    // Drops only the link between object and window; restoring the window's procedure is
    // UnsubclassWindow's part and must come first.
    if (m_hWnd != nullptr) t_permanentMap.erase(m_hWnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // FALSE fills the controls from the members, TRUE reads the controls back; DoDataExchange
    // serves both directions.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the control or command ID, the high word the notification code, which is 0
    // for a button click.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handled command stops here; an unhandled one goes on to the former procedure, which for a
    // dialog is the dialog manager's.
    if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);
    // Runs before the detaching below, so that WM_NCDESTROY still reaches the former procedure
    // through m_pfnSuper. The object must outlive this call, as it is used again afterwards.
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The window is gone: the object lets go of it and may be used again.
    if (message == WM_NCDESTROY) wnd->UnsubclassWindow();
    return result;
}

// --- dialogs ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_BN_CLICKED(IDOK, OnOK)
    ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

// The dialog manager's procedure for framework dialogs: at WM_INITDIALOG the dialog is attached
// to its object, whose window procedure then sees every further message.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    // FALSE leaves the message to the dialog manager's default handling; commands have already
    // passed through WindowProc.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->SubclassWindow(hWnd);
    // Called directly because WM_INITDIALOG is already under way when the object is attached. TRUE
    // lets the system set the first focus.
    return dialog->OnInitDialog();
}

namespace {

void InitControlClasses()
{
    // A static initialiser, so the classes are registered once; a template using a common control
    // needs its class before the dialog is created.
    static const BOOL done = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        return InitCommonControlsEx(&icc);
    }();
    (void)done;
}

} // namespace

HWND AfxFindDialogOwner(CWnd* pParentWnd)
{
    HWND owner = pParentWnd != nullptr ? pParentWnd->m_hWnd : GetActiveWindow();
    while (owner != nullptr && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    return owner;
}

INT_PTR CDialog::DoModal()
{
    // A plug-in must have made its own module state current before this, or the template is looked
    // up in the host program.
    HINSTANCE resources = AfxGetResourceHandle();
    HRSRC found = FindResourceW(resources, MAKEINTRESOURCEW(m_nIDHelp), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(resources, found) : nullptr;
    auto* dialogTemplate = loaded ? static_cast<LPCDLGTEMPLATEW>(LockResource(loaded)) : nullptr;
    // Returns -1 before any window exists, the same value the system call gives when it fails.
    if (dialogTemplate == nullptr) return -1;

    InitControlClasses();
    INT_PTR result = DialogBoxIndirectParamW(resources, dialogTemplate, AfxFindDialogOwner(m_pParentWnd),
                                             &AfxDlgProc, reinterpret_cast<LPARAM>(this));
    if (m_hWnd != nullptr) UnsubclassWindow();
    // Frees the objects GetDlgItem made for the dialog's controls, whose windows are gone by now.
    // Such pointers must not be used after DoModal.
    DeleteTemporaryWindows();
    return result;
}

BOOL CDialog::OnInitDialog()
{
    // Loads the controls from the members, and attaches control members through DDX_Control,
    // before the dialog is shown.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

void CDialog::OnOK()
{
    // The controls are read while their windows still exist, so the members hold the user's values
    // after DoModal.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

// Skips the exchange, so the members keep the values they had.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// --- dialog data exchange ---------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int nIDC) const { return ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC); }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs again on OK, when the control is already attached.
    if (rControl.m_hWnd != nullptr) return;
    rControl.SubclassWindow(pDX->PrepareCtrl(nIDC));
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    // Stays -1 when no button in the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    // The group runs from nIDC to the next control that starts a group; only radio buttons count.
    int index = 0;
    do {
        // With three buttons and the second checked, value becomes 1; a label between them does
        // not advance the index. When loading, a value of -1 clears them all.
        if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
            } else {
                SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        control = GetWindow(control, GW_HWNDNEXT);
    } while (control != nullptr && !(GetWindowLongW(control, GWL_STYLE) & WS_GROUP));
}

// --- combo box --------------------------------------------------------------------------------

int CComboBox::AddString(LPCWSTR lpszString)
{
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}

int CComboBox::SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, nSelect, 0)); }

// Gives -1 when nothing is selected.
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL, 0, 0)); }
