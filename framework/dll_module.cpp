// Entry point of a framework DLL: initialises the module's application object when the library
// is loaded and lets it clean up when it is unloaded.
#include "afxwin.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hInstance);
        if (CWinApp* app = AfxGetApp()) {
            app->m_hInstance = hInstance;
            app->InitInstance();
        }
    } else if (dwReason == DLL_PROCESS_DETACH) {
        if (CWinApp* app = AfxGetApp()) app->ExitInstance();
    }
    return TRUE;
}
