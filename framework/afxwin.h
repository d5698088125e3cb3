// The application framework's windowing layer: command targets with message maps, the
// application object and the module state that decides where resources are loaded from.
#pragma once

#include "afx.h"
#include "afxcoll.h"

#include <cstring>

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

// An object that receives commands through its message map.
class CCmdTarget : public CObject {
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
HINSTANCE AfxGetInstanceHandle();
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
