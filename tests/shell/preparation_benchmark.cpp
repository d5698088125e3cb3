// Benchmark: both preparation passes over a batch of 999 generated drawings, in process with the
// emulated host. Prints the time per drawing of each pass beside what the host itself spends on
// loading and saving the same files and beside the closing pause, so that the plug-in's own
// share can be read off.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/VekLib.h"
#include "shell/batch_state.h"
#include "shell/preparation.h"
#include "shell/workspace.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

constexpr int kBatch = kMaxBatchDrawings;

class Clock {
public:
    Clock() { QueryPerformanceFrequency(&frequency_); }
    double Now() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_;
};

// About 3000 primitives in segments of 100, with comments and dimensions, both frames off (0, 0),
// at a scale other than the user's drawing's so that every pass does its whole work.
Json GeneratedDrawing(int n)
{
    Json d = EmptyDrawing(0.5, 1.0);
    SetOrigin(d, 1, 100.0 + n, 50.0);
    SetOrigin(d, 2, -20.0, 10.0);
    for (int s = 0; s < 25; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) {
            double x = s * 10.0 + k;
            elements.push_back(k % 10 == 0 ? Circle(x, k, 3.0) : Line(x, 0, x + 5, k));
        }
        AddSegment(d, 1, 0, elements);
    }
    for (int c = 0; c < 20; ++c) {
        AddSegment(d, 1, 2, Json::array({Comment("note " + std::to_string(c), c * 12.0, -20.0)}));
        AddSegment(d, 1, 1, Json::array({Dimension(16, {c * 10.0, 0.0}, {c * 10.0 + 10, 0.0}, {c * 10.0 + 5, -5.0})}));
    }
    for (int s = 0; s < 5; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) elements.push_back(Line(k, s * 5.0, k + 1, s * 5.0 + 5));
        AddSegment(d, 2, 0, elements);
        AddSegment(d, 2, 2, Json::array({Comment("title " + std::to_string(s), 0, s * 5.0)}));
    }
    return d;
}

void Report(const char* what, double seconds)
{
    std::printf("  %-44s %8.2f ms per drawing\n", what, 1000.0 * seconds / kBatch);
}

} // namespace

int wmain()
{
    TestFolder folder;
    std::wstring sources = folder.File(L"src");
    std::wstring scratch = folder.File(L"scratch");
    std::wstring workspace = folder.File(L"ws");
    for (const std::wstring& f : {sources, scratch, workspace}) CreateDirectoryW(f.c_str(), nullptr);
    g_tempFolder = (workspace + L"\\").c_str();
    g_drawingScale = 1.0;
    g_frameScale = 1.0;
    g_hostDrawingPath = L"";

    std::printf("Generating %d drawings of about 3000 primitives...\n", kBatch);
    g_batchFiles.RemoveAll();
    for (int i = 0; i < kBatch; ++i) {
        std::wstring path = sources + L"\\d" + std::to_wstring(i) + L".pls";
        WriteDrawing(path, GeneratedDrawing(i));
        g_batchFiles.Add(path.c_str());
    }
    CStringArray batch;
    batch.Copy(g_batchFiles);

    Clock clock;
    // The host's own work on the same files: load, save in version 2, save a copy.
    double load = 0.0;
    double versionSave = 0.0;
    double copySave = 0.0;
    for (int i = 0; i < kBatch; ++i) {
        std::wstring copy = scratch + L"\\d" + std::to_wstring(i) + L".pls";
        double t = clock.Now();
        bool ok = VekFilLoadCadDrawing(batch[i], 0) == VEK_OK;
        load += clock.Now() - t;
        t = clock.Now();
        ok = ok && VekFilSaveCadDrawingVersion(copy.c_str(), 0, 2) == VEK_OK;
        versionSave += clock.Now() - t;
        t = clock.Now();
        ok = ok && VekFilSaveCadDrawingAsTmpFile(copy.c_str()) == VEK_OK;
        copySave += clock.Now() - t;
        if (!ok) {
            std::printf("the host cannot load or save drawing %d\n", i);
            return 1;
        }
        VekFilInitCadDrawing();
    }

    double t0;
    t0 = clock.Now();
    for (int i = 0; i < kBatch; ++i) Sleep(3);
    double pause = clock.Now() - t0;

    t0 = clock.Now();
    for (int i = 0; i < kBatch; ++i) {
        if (!FigureFramePreparation(i)) {
            std::printf("figure-frame preparation failed at %d\n", i);
            return 1;
        }
    }
    double figurePass = clock.Now() - t0;

    // Each batch starts with an empty workspace.
    DeleteFolderTree(g_tempFolder);
    CreateFolderPath(g_tempFolder);
    t0 = clock.Now();
    for (int i = 0; i < kBatch; ++i) {
        if (!OriginNormalisation(i)) {
            std::printf("origin normalisation failed at %d\n", i);
            return 1;
        }
    }
    double originPass = clock.Now() - t0;

    std::printf("Batch of %d drawings:\n", kBatch);
    Report("host: load", load);
    Report("host: save in version 2", versionSave);
    Report("host: save a copy", copySave);
    Report("closing pause (Sleep 3)", pause);
    Report("figure-frame preparation", figurePass);
    Report("  less load, one save and the pause", figurePass - load - versionSave - pause);
    Report("origin normalisation", originPass);
    Report("  less load, two saves and the pause", originPass - load - versionSave - copySave - pause);
    return 0;
}
