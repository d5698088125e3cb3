// Stands in for the dialog driver where it is not built: the dialog is found, but not operated.
#include "dialog_driver.h"

HWND FindCompositionDialog()
{
    HWND dialog = FindWindowW(L"#32770", L"도면일괄합성");
    DWORD process = 0;
    if (dialog) GetWindowThreadProcessId(dialog, &process);
    return process == GetCurrentProcessId() ? dialog : nullptr;
}

bool PerformDialogAction(HWND, const std::vector<std::wstring>&, std::wstring& error)
{
    error = L"dialog actions are not available";
    return false;
}
