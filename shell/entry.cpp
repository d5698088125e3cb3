#include "shell/entry.h"

#include <vector>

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

namespace {

// Longest path the system hands out, in characters with its terminating null.
constexpr DWORD kLongestPath = 32768;

} // namespace

CString GetHostDirectory()
{
    // A cut-off program path would name a folder further up: the buffer grows until the whole
    // path fits, and a path that cannot be read whole gives no folder at all.
    std::vector<wchar_t> buffer(260);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) return CString();
        if (length < size) break;
        if (size >= kLongestPath) return CString();
        buffer.resize(size * 2 < kLongestPath ? size * 2 : kLongestPath);
    }
    CString path;
    path.Format(L"%s", buffer.data());
    return path.Left(path.ReverseFind(L'\\'));
}

extern "C" __declspec(dllexport) int Startup()
{
    // Without the program's path the workspace has no place of its own: the command is not
    // registered, so that no folder elsewhere is ever created or emptied.
    CString hostDir = GetHostDirectory();
    if (hostDir.IsEmpty()) {
        VekDlgMessageBox(L"프로그램 경로를 읽을 수 없어 도면일괄합성을 등록하지 않았습니다.");
        return -1;
    }
    if (VekCtlRegisterVekLib2(&CommandStart, &CommandEnd) < 1) return -1;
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
