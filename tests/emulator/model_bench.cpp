// Load and save figures of a drawing like real ones (the one generator's, about 4,090 elements, as
// a batch loads and saves each of its drawings), then of a drawing of 100,000 primitives, with the
// peak memory of the process.
// Run: scripts/wine-run <build>/bin/model_bench.exe
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/VekLib.h"
#include "model/host_drawing_api.h"
#include "support/sheet_like.h"

namespace {

// Two workloads run one after the other in a single process. The first loads and saves small
// drawings in rounds and prints the spread of the times; the second builds one large drawing
// through the host calls, then times saving, loading, searching, inserting and dumping it. Both
// act on the drawing the host currently holds, so each step works on what the step before it left,
// and their order matters. A step that fails ends the process, so a printed time belongs to a step
// that reported success.
constexpr int kSegments = 1000;
constexpr int kPerSegment = 100;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The step reports success as 0, so host calls can return their status straight through, while a
// step that yields a bool must turn it round first.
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
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. With high 1 and low 0 the result is 4294967296.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int AcceptAll(int)
{
    return 1;
}

constexpr int kRounds = 60;

// Min, median and max of the rounds, in milliseconds.
void Spread(const char* what, std::vector<double> seconds)
{
    // The vector is a copy, so sorting leaves the caller's order alone. It must not be empty. With
    // 60 rounds the median is element 30, the upper of the two middle values.
    std::sort(seconds.begin(), seconds.end());
    std::printf("  %-44s %7.3f %7.3f %7.3f ms\n", what, 1000.0 * seconds.front(),
                1000.0 * seconds[seconds.size() / 2], 1000.0 * seconds.back());
}

bool WriteText(const std::wstring& path, const std::string& text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed first, even after a short write, and a failed close counts as failure
    // because buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && ok;
}

// The bytes of the file, written as a save writes them (one write, flushed, then put in place of
// the target), without the making of the text: what a save cannot go below.
double PlainWrite(const std::wstring& path, const std::string& bytes)
{
    auto start = std::chrono::steady_clock::now();
    const std::wstring temporary = path + L".plain.tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    // The chain stops at the first failure, so nothing is written to an invalid handle.
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
              FlushFileBuffers(file);
    // The file was opened with no sharing, so the handle has to be closed before the move, which
    // would otherwise be refused.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    ok = ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
        std::printf("plain write failed\n");
        std::exit(1);
    }
    return Seconds(start);
}

// A batch's load and save of a drawing like real ones, each round a drawing the host does not
// hold (three files in turn, so that none is taken from what the host kept).
void RealLikeDrawing(const std::wstring& folder)
{
    std::wstring files[3];
    for (int i = 0; i < 3; ++i) {
        files[i] = folder + L"\\like" + std::to_wstring(i) + L".pls";
        // Written once by the host, so that each is a host-written file.
        if (!WriteText(files[i], testdrawing::SheetLikeDrawing(1).dump()) ||
            VekHostOpenDrawing(files[i].c_str()) != VEK_OK || VekFilSaveCadDrawing(files[i].c_str(), 0) != VEK_OK) {
            std::printf("cannot write a drawing like real ones\n");
            std::exit(1);
        }
    }
    // Setup ends with the third file open; starting from a new drawing keeps it from being the
    // current one when the rounds begin.
    VekHostNewDrawing();
    std::vector<double> load, save, plain;
    const std::wstring saved = folder + L"\\like-saved.pls";
    std::string bytes;
    for (int round = 0; round < kRounds; ++round) {
        // Rounds 0, 1, 2, 3 take files 0, 1, 2, 0, so two loads in a row never name the same file;
        // 60 rounds load each one 20 times.
        const wchar_t* path = files[round % 3].c_str();
        load.push_back(Timed([&] { return VekFilLoadCadDrawing(path, 0) == VEK_OK ? 0 : 1; }));
        save.push_back(Timed([&] { return VekFilSaveCadDrawing(saved.c_str(), 0) == VEK_OK ? 0 : 1; }));
        // Read once, after the first save, and outside the timed steps; later rounds write these
        // same bytes again.
        if (bytes.empty()) {
            FILE* file = _wfopen(saved.c_str(), L"rb");
            bytes.resize(static_cast<size_t>(FileSize(saved)));
            if (!file || std::fread(&bytes[0], 1, bytes.size(), file) != bytes.size()) {
                std::printf("cannot read the saved drawing\n");
                std::exit(1);
            }
            std::fclose(file);
        }
        plain.push_back(PlainWrite(folder + L"\\like-plain.pls", bytes));
    }
    std::printf("a drawing like real ones (about 4,090 elements), file %.0f kB; %d rounds, min median max:\n",
                FileSize(saved) / 1e3, kRounds);
    Spread("load (read, parse, index)", load);
    Spread("save (make the text, write, flush, replace)", save);
    Spread("beside it: the save's bytes written and flushed", plain);
    VekHostNewDrawing();
    for (const std::wstring& file : files)
        DeleteFileW(file.c_str());
    DeleteFileW(saved.c_str());
    DeleteFileW((folder + L"\\like-plain.pls").c_str());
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

    RealLikeDrawing(folder);

    VekHostNewDrawing();
    auto start = std::chrono::steady_clock::now();
    // 1000 segments of 100 figures give 100,000 primitives. In each segment i = 0, 10, ... 90 are
    // circles, the other 90 lines.
    for (int s = 0; s < kSegments; ++s) {
        int segment = VekSgmCreateSegment(0, 0);
        for (int i = 0; i < kPerSegment; ++i) {
            VekPrimitive figure = {};
            figure.type = i % 10 == 0 ? VEK_PRIMITIVE_CIRCLE : VEK_PRIMITIVE_LINE;
            figure.d[0] = s * 1.25 + i * 0.001;
            figure.d[1] = i * 0.75;
            // Thirds and sevenths have no short decimal form, so the coordinates are long numbers
            // when written as text. For s = 2, i = 3 the line gets 2.503, 2.25, about 5.836 and
            // about 2.536.
            figure.d[2] = figure.type == VEK_PRIMITIVE_CIRCLE ? 3.5 : figure.d[0] + 10.0 / 3.0;
            figure.d[3] = figure.d[1] + 2.0 / 7.0;
            VekFigCreateFigure(segment, &figure);
        }
    }
    double build = Seconds(start);
    int primitives = kSegments * kPerSegment;

    // This file is the input of the load and of the insert below, so the save has to come first.
    double save = Timed([&] { return VekHostSaveDrawing(path.c_str()); });
    double load = Timed([&] { return VekHostOpenDrawing(path.c_str()); });
    double search = Timed([&] { return VekSgmSearchSegment(0, AcceptAll, 0); });
    double saveAgain = Timed([&] { return VekFilSaveCadDrawing(copy.c_str(), 0); });
    // Empties the host, so that the insert is timed into a new drawing and the dump covers only
    // what was inserted.
    VekHostNewDrawing();
    double insert =
        Timed([&] { return VekFilInsertCadDrawing2(path.c_str(), {10.0, 20.0}, 0.0, 3, 0); });
    double dump = Timed([&] { return VekHostDumpDrawing((folder + L"\\dump.json").c_str()); });

    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    // The peaks cover the whole life of the process, the rounds of small drawings included, and
    // are not tied to one step.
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
    // Only an empty folder can be removed, so the files go first.
    RemoveDirectoryW(folder.c_str());
    return 0;
}
