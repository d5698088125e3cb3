// Benchmark: a full composed sheet in the host, in process. The headline is what the user waits
// for with the sheet open: opening it, opening it again, and starting a batch of three drawings
// (the preparation pass over them, then the restore of the sheet, a load). The parts beside it,
// among them loads that must read and parse the file again (a copy just made: the host cannot
// know a file unchanged until it is two seconds old), with the sheet still open.
//
//   scripts/wine-run build/bin/load_benchmark.exe [DRAWINGS]     (999 drawings when not given)
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/VekLib.h"
#include "model/host_drawing_api.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"
#include "shell/workspace.h"
#include "support/sheet_like.h"

namespace {

constexpr int kBatch = 3;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <typename Step>
double Timed(const char* what, Step step)
{
    auto start = std::chrono::steady_clock::now();
    if (!step()) {
        std::printf("%s failed\n", what);
        std::exit(1);
    }
    return Seconds(start);
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool WriteText(const std::wstring& path, const std::string& text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

bool Open(const std::wstring& path)
{
    return VekHostOpenDrawing(path.c_str()) == VEK_OK;
}

void Row(const char* what, double seconds)
{
    std::printf("  %-58s %8.2f s\n", what, seconds);
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory.PeakPagefileUsage / 1048576.0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int drawings = argc > 1 ? _wtoi(argv[1]) : 999;
    if (drawings < 1) {
        std::printf("usage: load_benchmark.exe [DRAWINGS]\n");
        return 2;
    }
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder = std::wstring(temp) + L"tilomer-load-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring sheet = folder + L"\\sheet.pls";
    const std::wstring small = folder + L"\\small.pls";
    const std::wstring workspace = folder + L"\\ws\\";

    long long elements = 0;
    if (!testdrawing::WriteComposedSheet(sheet, drawings, 37, &elements)) {
        std::printf("cannot write the sheet\n");
        return 1;
    }
    g_batchFiles.RemoveAll();
    for (int i = 0; i < kBatch; ++i) {
        const std::wstring path = folder + L"\\batch" + std::to_wstring(i) + L".pls";
        if (!WriteText(path, testdrawing::SheetLikeDrawing(i).dump())) return 1;
        g_batchFiles.Add(path.c_str());
    }
    if (!WriteText(small, testdrawing::SheetLikeDrawing(0).dump())) return 1;
    std::printf("sheet: %d composed drawings, %lld elements, file %.0f MB\n", drawings, elements,
                FileSize(sheet) / 1e6);

    // A user's sheet was saved a while ago.
    Sleep(2500);
    const double first = Timed("open", [&] { return Open(sheet); });
    const double second = Timed("open again", [&] { return Open(sheet); });
    const double third = Timed("open a third time", [&] { return Open(sheet); });
    const double other = Timed("open a small drawing", [&] { return Open(small); });
    const double back = Timed("open the sheet after it", [&] { return Open(sheet); });
    double parsed[3];
    for (int i = 0; i < 3; ++i) {
        const std::wstring copy = folder + L"\\copy" + std::to_wstring(i) + L".pls";
        CopyFileW(sheet.c_str(), copy.c_str(), FALSE);
        parsed[i] = Timed("open a copy", [&] { return Open(copy); });
        DeleteFileW(copy.c_str());
    }
    if (!Open(sheet)) return 1;
    const std::wstring saved = folder + L"\\saved.pls";
    const double save = Timed("save a copy", [&] { return VekFilSaveCadDrawingAsTmpFile(saved.c_str()) == VEK_OK; });
    DeleteFileW(saved.c_str());

    // A batch of three with the sheet open, as the batch command runs it.
    g_tempFolder = workspace.c_str();
    g_drawingScale = VekEnvGetScale();
    g_frameScale = VekEnvGetFrameScale();
    g_hostDrawingPath = VekFilGetCadDrawingPath();
    DeleteFolderTree(g_tempFolder);
    CreateFolderPath(g_tempFolder);
    auto batchStart = std::chrono::steady_clock::now();
    double pass = Timed("the preparation pass", [&] {
        for (int i = 0; i < kBatch; ++i)
            if (!FigureFramePreparation(i)) return false;
        return true;
    });
    double restore = Timed("the restore of the sheet", [&] { return RestoreHostDrawing(); });
    double batch = Seconds(batchStart);

    std::printf("What the user waits for, with the sheet open:\n");
    Row("open the sheet", first);
    Row("open it again", second);
    Row("open it a third time", third);
    Row("start a batch of 3 drawings (preparation and restore)", batch);
    std::printf("Beside it:\n");
    Row("open a small drawing in place of the sheet", other);
    Row("open the sheet again after it", back);
    Row("open a new copy of the sheet, read and parsed (1st)", parsed[0]);
    Row("open a new copy of the sheet, read and parsed (2nd)", parsed[1]);
    Row("open a new copy of the sheet, read and parsed (3rd)", parsed[2]);
    Row("save a copy of the sheet (made, written, flushed)", save);
    Row("batch start: preparation pass over 3 drawings", pass);
    Row("batch start: restore of the sheet (a load)", restore);
    std::printf("  %-58s %8.0f MB\n", "peak private bytes", PeakMegabytes());

    VekHostNewDrawing();
    DeleteFolderTree((workspace + L"*.*").c_str());
    for (int i = 0; i < kBatch; ++i) DeleteFileW(static_cast<LPCWSTR>(g_batchFiles[i]));
    DeleteFileW(sheet.c_str());
    DeleteFileW(small.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
