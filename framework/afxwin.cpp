#include "afxwin.h"

// --- message maps -----------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != WM_COMMAND || e->nCode != static_cast<UINT>(nCode)) continue;
            if (nID < e->nID || nID > e->nLastID) continue;
            if (e->nSig == AfxSigCmd_RANGE) {
                void (CCmdTarget::*handler)(UINT);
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
    static AFX_MODULE_STATE state = [] {
        HMODULE self = nullptr;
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

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState)
    : m_pPrevModuleState(g_currentModuleState)
{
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
    if (StaticModuleState().m_pCurrentWinApp == this) StaticModuleState().m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return StaticModuleState().m_pCurrentWinApp; }
