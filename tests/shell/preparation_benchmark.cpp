// Benchmark: one preparation pass over a batch of 999 generated drawings per process, run as the
// batch command runs it (an emptied workspace, the pass from the first drawing to the last, then
// the user's drawing loaded again), in process with the emulated host. The drawings are like
// real ones (A3 sheets with title frames, arcs, dashed lines, dimensions and notes, full-precision
// coordinates, every third at 1:2, both frames off (0, 0)), and the user's drawing is a full sheet
// of 999 such drawings composed before, so the pass starts by letting go of it and ends by
// loading it again, as it does for a user who composes into a full sheet.
//
//   preparation_benchmark.exe            runs each pass in a process of its own, one after the other
//   preparation_benchmark.exe figure     the figure-frame pass (scale policy 2) in this process
//   preparation_benchmark.exe origin     the origin pass (scale policies 0 and 1) in this process
//
// The time of the pass is broken down inside the pass itself: the host calls and system calls
// named below are linked through timing wrappers (-Wl,--wrap, see CMakeLists.txt), so each figure
// is measured in the very run it is part of. What is left besides the host's load and save and the
// closing pause is the plug-in's own work, shown with the host searches, edits and reads and the
// workspace look-ups it asks for. At the end, the free-name search of a next pass is timed in the
// full workspace, beside what one look-up of a name on disk costs there.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/VekLib.h"
#include "model/host_drawing_api.h"
#include "shell/copy_names.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"
#include "shell/workspace.h"
#include "support/drawing_fixture.h"

namespace {

constexpr int kBatch = kMaxBatchDrawings;

enum Part { kLoad, kSave, kClear, kPause, kSearch, kEdit, kRead, kLookup, kParts };

double g_spent[kParts] = {};
bool g_timing = false;

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Adds the time from its construction to its end to one part of the breakdown.
class Spend {
public:
    explicit Spend(Part part) : part_(part), start_(g_timing ? Now() : 0.0) {}
    ~Spend()
    {
        if (g_timing) g_spent[part_] += Now() - start_;
    }
    Spend(const Spend&) = delete;
    Spend& operator=(const Spend&) = delete;

private:
    Part part_;
    double start_;
};

} // namespace

// A timing wrapper for an imported function: calls through the import slot (__real___imp_NAME)
// and is put in the slot that the linker hands the plug-in's calls (__wrap___imp_NAME).
#define TIMED_IMPORT(part, name, result, params, args)                                              \
    extern "C" decltype(&name) __real___imp_##name;                                                 \
    static result WINAPI Timed##name params                                                         \
    {                                                                                               \
        Spend spend(part);                                                                          \
        return __real___imp_##name args;                                                            \
    }                                                                                               \
    extern "C" {                                                                                    \
    decltype(&name) __wrap___imp_##name = &Timed##name;                                             \
    }

TIMED_IMPORT(kLoad, VekFilLoadCadDrawing, int, (const wchar_t* path, int flag), (path, flag))
TIMED_IMPORT(kSave, VekFilSaveCadDrawing, int, (const wchar_t* path, int flag), (path, flag))
TIMED_IMPORT(kSave, VekFilSaveCadDrawingVersion, int, (const wchar_t* path, int flag, int version),
             (path, flag, version))
TIMED_IMPORT(kSave, VekFilSaveCadDrawingAsTmpFile, int, (const wchar_t* path), (path))
TIMED_IMPORT(kClear, VekFilInitCadDrawing, int, (), ())
TIMED_IMPORT(kPause, Sleep, void, (DWORD ms), (ms))
TIMED_IMPORT(kSearch, VekSgmSearchSegment, int, (int mode, VekFilterFunc filter, int list), (mode, filter, list))
TIMED_IMPORT(kSearch, VekSgmSearchSegment2, int, (int mode, VekFilterFunc filter, int list), (mode, filter, list))
TIMED_IMPORT(kEdit, VekSgmEditSegment2, int,
             (int list, VekPoint base, VekPoint target, double angle, double factor, int flag, int out),
             (list, base, target, angle, factor, flag, out))
TIMED_IMPORT(kEdit, VekSgmMoveFrame, int, (int list, int flag, int count, int out), (list, flag, count, out))
TIMED_IMPORT(kRead, VekFigGetFigure2, int, (const int32_t ref[2], VekPrimitive* records, int capacity),
             (ref, records, capacity))
TIMED_IMPORT(kLookup, FindFirstFileW, HANDLE, (LPCWSTR name, LPWIN32_FIND_DATAW found), (name, found))
TIMED_IMPORT(kLookup, FindNextFileW, BOOL, (HANDLE search, LPWIN32_FIND_DATAW found), (search, found))

namespace {

bool WriteText(const std::wstring& path, const std::string& text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// A folder of the run's own below the temporary folder, removed with what is in it at the end.
class RunFolder {
public:
    RunFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        path_ = std::wstring(temp) + L"tilomer-preparation-bench-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~RunFolder() { DeleteFolderTree((path_ + L"\\*.*").c_str()); }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

void Row(const char* what, double seconds, double whole)
{
    std::printf("  %-60s %8.3f ms per drawing %6.1f %%\n", what, 1000.0 * seconds / kBatch, 100.0 * seconds / whole);
}

// Runs one pass over a fresh batch in this process and prints where its time went.
int RunPass(bool figurePass)
{
    RunFolder folder;
    const std::wstring sources = folder.File(L"src");
    CreateDirectoryW(sources.c_str(), nullptr);
    g_tempFolder = (folder.File(L"ws") + L"\\").c_str();

    std::printf("Generating %d drawings, and the user's sheet of as many...\n", kBatch);
    g_batchFiles.RemoveAll();
    for (int i = 0; i < kBatch; ++i) {
        const std::wstring path = sources + L"\\d" + std::to_wstring(i) + L".pls";
        testdrawing::Json drawing = testdrawing::SheetLikeDrawing(i);
        testdrawing::SetOrigin(drawing, 1, 100.0 + i, 50.0);
        testdrawing::SetOrigin(drawing, 2, -20.0, 10.0);
        if (!WriteText(path, drawing.dump())) {
            std::printf("cannot write %ls\n", path.c_str());
            return 1;
        }
        g_batchFiles.Add(path.c_str());
    }
    // The user's drawing, a full sheet, recorded as the driver records it.
    const std::wstring user = folder.File(L"user.pls");
    long long elements = 0;
    if (!testdrawing::WriteComposedSheet(user, kBatch, 37, &elements)) {
        std::printf("cannot write the user's sheet\n");
        return 1;
    }
    std::printf("  about %lld elements a drawing\n", elements / kBatch);
    // The user's sheet was saved a while before it was opened (the host trusts a file unchanged
    // only when it is two seconds old).
    Sleep(2500);
    if (VekHostOpenDrawing(user.c_str()) == VEK_FAILURE) {
        std::printf("the host cannot open the user's drawing\n");
        return 1;
    }
    g_drawingScale = VekEnvGetScale();
    g_frameScale = VekEnvGetFrameScale();
    g_hostDrawingPath = VekFilGetCadDrawingPath();
    // Each batch starts with an emptied workspace.
    DeleteFolderTree(g_tempFolder);
    CreateFolderPath(g_tempFolder);

    g_timing = true;
    const double start = Now();
    for (int i = 0; i < kBatch; ++i) {
        if (!(figurePass ? FigureFramePreparation(i) : OriginNormalisation(i))) {
            std::printf("the pass failed at drawing %d\n", i);
            return 1;
        }
    }
    const double restoreStart = Now();
    if (!RestoreHostDrawing()) {
        std::printf("the user's drawing cannot be loaded again\n");
        return 1;
    }
    const double restore = Now() - restoreStart;
    const double whole = Now() - start;
    g_timing = false;

    const double own = whole - g_spent[kLoad] - g_spent[kSave] - g_spent[kClear] - g_spent[kPause];
    std::printf("%s over %d drawings, one pass in this process:\n",
                figurePass ? "Figure-frame preparation" : "Origin normalisation", kBatch);
    Row("whole pass, from the full sheet back to it", whole, whole);
    Row("host: load (the last one is the restore of the sheet)", g_spent[kLoad], whole);
    std::printf("  %-60s %8.3f s            %6.1f %%\n", "  of it: the restore of the user's full sheet", restore,
                100.0 * restore / whole);
    Row(figurePass ? "host: save the copy" : "host: save the source back and the copy", g_spent[kSave], whole);
    Row("closing pause: host empties the drawing", g_spent[kClear], whole);
    Row("closing pause: Sleep (3)", g_spent[kPause], whole);
    Row("plug-in's own work (all the rest)", own, whole);
    Row("  of it: host searches (filled and cleared result lists)", g_spent[kSearch], whole);
    Row("  of it: host edits (shifts, the move into the figure frame)", g_spent[kEdit], whole);
    Row("  of it: host figure reads for the boxes", g_spent[kRead], whole);
    Row("  of it: workspace look-ups (FindFirstFileW, FindNextFileW)", g_spent[kLookup], whole);
    Row("  of it: the plug-in's code and its other host calls",
        own - g_spent[kSearch] - g_spent[kEdit] - g_spent[kRead] - g_spent[kLookup], whole);

    // The free-name search of a next pass, with the workspace full of this pass's files.
    const double naming = Now();
    ForgetWorkspaceNames();
    for (int i = 0; i < kBatch; ++i) figurePass ? FigureCopyPath(i) : ConvertedCopyPath(i);
    std::printf("  %-60s %8.4f ms per drawing\n", "free copy names, next pass, workspace of 999 files",
                1000.0 * (Now() - naming) / kBatch);
    // What one look-up of a name on disk costs there, as a search that asks the disk would pay.
    const double lookups = Now();
    for (int i = 0; i < kBatch; ++i) {
        WIN32_FIND_DATAW found;
        const std::wstring name = static_cast<LPCWSTR>(g_tempFolder) + std::wstring(L"d") + std::to_wstring(i) + L".pls";
        HANDLE search = FindFirstFileW(name.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
    std::printf("  %-60s %8.4f ms per look-up\n", "one name looked up on disk, workspace of 999 files",
                1000.0 * (Now() - lookups) / kBatch);
    return 0;
}

// Runs this program again with the argument and waits for it.
int RunChild(const wchar_t* pass)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + pass;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start %ls\n", command.c_str());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring pass = argc > 1 ? argv[1] : L"";
    if (pass == L"figure") return RunPass(true);
    if (pass == L"origin") return RunPass(false);
    if (!pass.empty()) {
        std::printf("usage: preparation_benchmark.exe [figure|origin]\n");
        return 2;
    }
    std::fflush(stdout);
    const int figure = RunChild(L"figure");
    const int origin = RunChild(L"origin");
    return figure != 0 ? figure : origin;
}
