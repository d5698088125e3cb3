// The dialog driver waits for the dialog's state, not for a fixed time: a dialog whose thread is
// busy for longer than any fixed wait of old is still worked to the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "dialog/file_list.h"
#include "emulator/vekhost/session/dialog_driver.h"
#include "support/session.h"

namespace {

const WORD kFileAdd = 5002;
// Longer than the 15 s that the driver used to wait at most.
const DWORD kBusyMs = 16000;

// A dialog template in memory: the composition dialog's caption and its "File 추가" button.
std::vector<WORD> StandInTemplate()
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME;
    dialog->cdit = 1;
    dialog->cx = 200;
    dialog->cy = 100;
    auto text = [&words](const std::wstring& s) {
        words.insert(words.end(), s.begin(), s.end());
        words.push_back(0);
    };
    words.push_back(0); // no menu
    words.push_back(0); // the standard class
    text(L"도면일괄합성");
    if (words.size() % 2) words.push_back(0);
    std::vector<WORD> item(sizeof(DLGITEMTEMPLATE) / sizeof(WORD), 0);
    auto* button = reinterpret_cast<DLGITEMTEMPLATE*>(item.data());
    button->style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    button->x = 10;
    button->y = 10;
    button->cx = 60;
    button->cy = 14;
    button->id = kFileAdd;
    words.insert(words.end(), item.begin(), item.end());
    words.push_back(0xFFFF);
    words.push_back(0x0080); // a button
    text(L"File 추가");
    words.push_back(0); // no creation data
    return words;
}

// "File 추가" keeps the thread busy, then picks files as the plug-in does.
INT_PTR CALLBACK StandInProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == kFileAdd) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < kBusyMs;) {
        }
        CStringArray paths, names, folders;
        int picked = PickFiles(L"C:\\", L"Ulmora file (*.pls, *.ulcad) | *.pls;*.ulcad; ||", paths, names, folders);
        SetWindowLongPtrW(dialog, DWLP_USER, picked);
    } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, GetWindowLongPtrW(dialog, DWLP_USER));
    }
    return TRUE;
}

// Closes the stand-in and the file dialog over it, whenever that opens.
void CloseAll(HWND dialog)
{
    while (IsWindow(dialog)) {
        EnumWindows(
            [](HWND window, LPARAM owner) -> BOOL {
                if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner))
                    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(dialog));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        Sleep(100);
    }
}

} // namespace

TEST(DialogDriver, WaitsForABusyDialogAsLongAsItWorks)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring file = std::wstring(temp) + L"tilomer_driver_busy.pls";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    std::wstring error;
    bool added = false;
    std::thread user([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && (dialog = FindCompositionDialog()) == nullptr; ++i) Sleep(20);
        ASSERT_NE(dialog, nullptr);
        added = PerformDialogAction(dialog, {L"add", file}, error);
        CloseAll(dialog);
    });
    std::vector<WORD> layout = StandInTemplate();
    INT_PTR picked = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(layout.data()),
                                             nullptr, &StandInProc, 0);
    user.join();
    DeleteFileW(file.c_str());
    EXPECT_TRUE(added) << Utf8FromWide(error);
    EXPECT_EQ(picked, 1);
}
