// The application framework's windowing layer: command targets with message maps, the
// application object and the module state that decides where resources are loaded from.
#pragma once

#include "afx.h"
#include "afxcoll.h"

#include <cstring>

// A place in a sequence, walked with the GetNext... operations of its container.
struct AfxPositionTag;
typedef AfxPositionTag* POSITION;

class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)(void);

// Handler signatures a message-map entry can have.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSigCmd_v,     // void handler()
    AfxSigCmd_RANGE, // void handler(UINT nID)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT_PTR nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                    \
    {                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                   \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                              \
    {0, 0, 0, 0, AfxSig_end, static_cast<AFX_PMSG>(nullptr)}                           \
    };                                                                                 \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,           \
                                          &_messageEntries[0]};                       \
    return &messageMap;                                                                \
    }

#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
     AfxSigCmd_v, static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                              \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id),                    \
     static_cast<UINT>(idLast), AfxSigCmd_RANGE, AfxRangeHandler<ThisClass>(&ThisClass::memberFxn)},

// Stores a handler that takes the control id in an entry's handler slot.
template <class T>
AFX_PMSG AfxRangeHandler(void (T::*memberFxn)(UINT))
{
    auto handler = static_cast<void (CCmdTarget::*)(UINT)>(memberFxn);
    AFX_PMSG stored;
    static_assert(sizeof(stored) == sizeof(handler), "member pointers of one class");
    memcpy(&stored, &handler, sizeof(stored));
    return stored;
}

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

// Marks message handlers in class declarations.
#define afx_msg

// An object that receives commands through its message map.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks up the handler for a command from control nID with notification nCode, in this
    // class's map and then its bases'. Nonzero when one was found and called.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWinApp;

// Which module the framework works for: its instance, where its resources come from and its
// application object.
struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    CWinApp* m_pCurrentWinApp;
};

// The module state in effect now.
AFX_MODULE_STATE* AfxGetModuleState();
// The module state of the module that this code is linked into.
AFX_MODULE_STATE* AfxGetStaticModuleState();
HINSTANCE AfxGetResourceHandle();

// Makes a module state current for the lifetime of the object and restores the previous one.
class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

// The application object. There is one per module; its constructor registers it.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();

// --- windows ----------------------------------------------------------------------------------

class CDataExchange;

// A window of the framework: a C++ object attached to a window handle. Windows attached with
// SubclassWindow (or created by the framework) get the framework's window procedure, which sends
// WM_COMMAND through the message map; everything else goes to the window's former procedure.
class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The framework object of a window handle: the attached one, or a temporary one that the
    // framework owns and frees once the window is gone.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    CWnd* GetDlgItem(int nID) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

    // Exchanges the dialog data: from the controls into the members when bSaveAndValidate is
    // nonzero, from the members into the controls otherwise.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);

private:
    void Detach();
    WNDPROC m_pfnSuper = nullptr;
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A modal dialog built from a dialog template in the resources of AfxGetResourceHandle().
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override = default;

    // Runs the dialog; the id it ended with, or -1 when it could not be created.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    void EndDialog(int nResult);

protected:
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

// The direction and the dialog of one data exchange.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    HWND PrepareCtrl(int nIDC) const;
};

// Attaches control nIDC to rControl (once; later exchanges leave it attached).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The radio group that starts with control nIDC and index value: the index of the checked
// button (-1 for none) when saving, the button checked otherwise.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

class CComboBox : public CWnd {
public:
    int AddString(LPCWSTR lpszString);
    int SetCurSel(int nSelect);
    int GetCurSel() const;
};
