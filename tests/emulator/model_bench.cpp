// Load and save figures of a drawing of 100,000 primitives, with the peak memory of the process.
// Run: scripts/wine-run <build>/bin/model_bench.exe
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "model/host_drawing_api.h"

namespace {

constexpr int kSegments = 1000;
constexpr int kPerSegment = 100;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <typename Step>
double Timed(Step step)
{
    auto start = std::chrono::steady_clock::now();
    if (step() != 0) {
        std::printf("step failed\n");
        std::exit(1);
    }
    return Seconds(start);
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int AcceptAll(int)
{
    return 1;
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"tilomer-model-bench-" +
                          std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring path = folder + L"\\large.pls";
    std::wstring copy = folder + L"\\copy.ulcad";

    VekHostNewDrawing();
    auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kSegments; ++s) {
        int segment = VekSgmCreateSegment(0, 0);
        for (int i = 0; i < kPerSegment; ++i) {
            VekPrimitive figure = {};
            figure.type = i % 10 == 0 ? VEK_PRIMITIVE_CIRCLE : VEK_PRIMITIVE_LINE;
            figure.d[0] = s * 1.25 + i * 0.001;
            figure.d[1] = i * 0.75;
            figure.d[2] = figure.type == VEK_PRIMITIVE_CIRCLE ? 3.5 : figure.d[0] + 10.0 / 3.0;
            figure.d[3] = figure.d[1] + 2.0 / 7.0;
            VekFigCreateFigure(segment, &figure);
        }
    }
    double build = Seconds(start);
    int primitives = kSegments * kPerSegment;

    double save = Timed([&] { return VekHostSaveDrawing(path.c_str()); });
    double load = Timed([&] { return VekHostOpenDrawing(path.c_str()); });
    double search = Timed([&] { return VekSgmSearchSegment(0, AcceptAll, 0); });
    double saveAgain = Timed([&] { return VekFilSaveCadDrawing(copy.c_str(), 0); });
    VekHostNewDrawing();
    double insert =
        Timed([&] { return VekFilInsertCadDrawing2(path.c_str(), {10.0, 20.0}, 0.0, 3, 0); });
    double dump = Timed([&] { return VekHostDumpDrawing((folder + L"\\dump.json").c_str()); });

    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);

    std::printf("drawing: %d primitives in %d segments, file %.1f MB\n", primitives, kSegments,
                FileSize(path) / 1e6);
    std::printf("build through the interface  %.3f s\n", build);
    std::printf("save                         %.3f s\n", save);
    std::printf("load                         %.3f s\n", load);
    std::printf("search all segments          %.3f s\n", search);
    std::printf("save after load              %.3f s\n", saveAgain);
    std::printf("insert into a new drawing    %.3f s\n", insert);
    std::printf("dump                         %.3f s\n", dump);
    std::printf("peak working set             %.1f MB\n", memory.PeakWorkingSetSize / 1048576.0);
    std::printf("peak private bytes           %.1f MB\n", memory.PeakPagefileUsage / 1048576.0);

    for (const wchar_t* name : {L"\\large.pls", L"\\copy.ulcad", L"\\dump.json"})
        DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
