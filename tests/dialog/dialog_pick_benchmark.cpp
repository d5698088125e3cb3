// Benchmark: picking many drawing files at once in the composition dialog, in process with the
// real dialog and the real file-open dialog, operated from a second thread as the session driver
// does it. Its headline, for 100 and 999 files, is what the user waits for: the whole "File 추가"
// action, from the click on the button to the dialog at rest with the rows shown. Beside it are
// the parts: the same pick in the file-open dialog alone (the plug-in's PickFiles without the
// dialog around it), and the dialog's own work from the closing of the file dialog to the rows.
//
//   scripts/wine-run build/bin/dialog_pick_benchmark.exe   (on an X display)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dialog/TilomerDlg.h"
#include "dialog/file_list.h"
#include "emulator/vekhost/session/dialog_driver.h"

namespace {

const wchar_t kSettingsKey[] = L"SOFTWARE\\Quenlow\\VEK\\Tilomer";
const wchar_t kFilter[] = L"Ulmora file (*.pls, *.ulcad) | *.pls;*.ulcad; ||";

double Now()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"tilomer_pick_benchmark_" + std::to_wstring(GetCurrentProcessId());
}

// count empty drawing files, in an order that is not the order of their names.
std::vector<std::wstring> MakeFiles(const std::wstring& folder, int count)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> paths;
    for (int i = count - 1; i >= 0; --i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\d%04d.pls", i);
        std::wstring path = folder + name;
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        paths.push_back(path);
    }
    return paths;
}

void RemoveFiles(const std::wstring& folder, const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths) DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
}

HWND VisibleDialogOfThisProcess()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) || wcscmp(name, L"#32770") != 0) return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND EditOf(HWND fileDialog)
{
    HWND found = nullptr;
    EnumChildWindows(
        fileDialog,
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (wcscmp(name, L"Edit") != 0 || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring Typed(const std::vector<std::wstring>& paths)
{
    std::wstring typed;
    for (const std::wstring& path : paths) typed += (typed.empty() ? L"\"" : L" \"") + path + L"\"";
    return typed;
}

// Seconds of the pick in the file-open dialog alone, from its opening to PickFiles' return.
double BareFileDialog(const std::wstring& folder, const std::vector<std::wstring>& paths, int& picked)
{
    std::thread user([&] {
        HWND shown = nullptr;
        while ((shown = VisibleDialogOfThisProcess()) == nullptr) Sleep(5);
        HWND edit = nullptr;
        while ((edit = EditOf(shown)) == nullptr) Sleep(5);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(shown, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
        std::wstring typed = Typed(paths);
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
        PostMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CStringArray pickedPaths, names, folders;
    double start = Now();
    picked = PickFiles(folder.c_str(), kFilter, pickedPaths, names, folders);
    double seconds = Now() - start;
    user.join();
    return seconds;
}

// What one "File 추가" action of the composition dialog took.
struct AddTimes {
    double whole = 0;     // the action, from pressing the button to the dialog at rest
    double afterPick = 0; // from the closing of the file dialog to the dialog at rest
    int rows = 0;         // the rows the list shows afterwards
};

// The file dialog that the composition dialog opened, while it is shown.
HWND FileDialogOver(HWND dialog)
{
    HWND shown = VisibleDialogOfThisProcess();
    return shown != nullptr && GetWindow(shown, GW_OWNER) == dialog ? shown : nullptr;
}

// The "File 추가" action with the pick, the file-open dialog starting in the same folder.
AddTimes DialogAdd(const std::wstring& folder, const std::vector<std::wstring>& paths)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExW(key, L"FolderName", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    AddTimes times;
    std::thread user([&] {
        HWND dialog = nullptr;
        while ((dialog = FindCompositionDialog()) == nullptr) Sleep(5);
        std::atomic<bool> acting{true};
        std::atomic<double> closed{0};
        std::thread watcher([&] {
            while (acting && FileDialogOver(dialog) == nullptr) Sleep(1);
            while (acting && FileDialogOver(dialog) != nullptr) Sleep(1);
            closed = Now();
        });
        std::vector<std::wstring> words = {L"add"};
        words.insert(words.end(), paths.begin(), paths.end());
        std::wstring error;
        double start = Now();
        bool done = PerformDialogAction(dialog, words, error);
        double end = Now();
        acting = false;
        watcher.join();
        times.whole = end - start;
        times.afterPick = end - closed;
        if (!done) fwprintf(stderr, L"add failed: %ls\n", error.c_str());
        times.rows = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FILE_LIST, LVM_GETITEMCOUNT, 0, 0));
        PerformDialogAction(dialog, {L"cancel"}, error);
    });
    TilomerDlg dialog;
    dialog.DoModal();
    user.join();
    return times;
}

} // namespace

int wmain()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    std::wstring folder = TempFolder();
    std::vector<std::wstring> files = MakeFiles(folder, 999);
    // The first opening of the file dialog loads what it needs: not counted.
    int warm = 0;
    BareFileDialog(folder, {files.front()}, warm);
    DialogAdd(folder, {files.front()});
    wprintf(L"%6ls %24ls   %22ls %24ls %6ls\n", L"files", L"click to rows shown (s)", L"file dialog alone (s)",
            L"dialog after pick (ms)", L"rows");
    for (int count : {100, 999}) {
        std::vector<std::wstring> paths(files.begin(), files.begin() + count);
        int picked = 0;
        double bare = BareFileDialog(folder, paths, picked);
        AddTimes add = DialogAdd(folder, paths);
        wprintf(L"%6d %24.2f   %22.2f %24.0f %6d\n", count, add.whole, bare, add.afterPick * 1000.0, add.rows);
        if (picked != count || add.rows != count) wprintf(L"  (picked %d, rows %d: expected %d)\n", picked, add.rows, count);
        fflush(stdout);
    }
    RemoveFiles(folder, files);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    return 0;
}
