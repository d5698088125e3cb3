#include "shell/entry.h"

#include "host/VekLib.h"
#include "shell/batch_driver.h"
#include "shell/batch_state.h"
#include "shell/tilomer_app.h"

BEGIN_MESSAGE_MAP(CTilomerApp, CWinApp)
END_MESSAGE_MAP()

BOOL CTilomerApp::InitInstance()
{
    CWinApp::InitInstance();
    return TRUE;
}

CTilomerApp theApp;

CString GetHostDirectory()
{
    wchar_t buffer[260] = {};
    GetModuleFileNameW(nullptr, buffer, 260);
    CString path;
    path.Format(L"%s", buffer);
    return path.Left(path.ReverseFind(L'\\'));
}

extern "C" __declspec(dllexport) int Startup()
{
    if (VekCtlRegisterVekLib2(&CommandStart, &CommandEnd) < 1) return -1;
    CString hostDir = GetHostDirectory();
    g_hostDir = hostDir.Left(hostDir.ReverseFind(L'\\'));
    return 0;
}

int CommandStart()
{
    VekEvtSetEventMask(VEK_MASK_END_BUTTON);
    VekMsgPutMessage(L"계속 진행하시려면 종료버튼을 누르세요.(종료버튼:설정창OPEN)");
    VekCtlSetExecuteFunc(&BatchExecute, L"");
    return 0;
}

void CommandEnd() {}
