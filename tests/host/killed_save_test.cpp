// Saves of a big drawing cut short by killing the host, and two hosts saving one file at once:
// the target is always whole (its old content or the new), and the next save leaves no
// temporary file beside it.
#include "support/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The files beside ROOT\target.pls whose names begin with "target.pls." (a save's temporary
// files), with the size of the largest.
std::vector<std::wstring> TemporaryFiles(const HostCase& host, long long* largest = nullptr)
{
    std::vector<std::wstring> names;
    if (largest) *largest = -1;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(host.Path("target.pls.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::wstring(found.cFileName) == L"target.pls") continue; // "*" matches no extension too
        names.push_back(found.cFileName);
        const long long size = (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        if (largest && size > *largest) *largest = size;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A drawing of about 60 MB: 600,000 lines at full precision in segments of 100.
std::string BigDrawing()
{
    std::string text = R"({"format": "vek-drawing", "version": 3, "scale": 1, "frameScale": 1, "frames": [)"
                       R"({"frame": 1, "segments": [)";
    char line[160];
    for (int s = 0; s < 6000; ++s) {
        text += s ? ",\n{\"type\": 0, \"elements\": [" : "{\"type\": 0, \"elements\": [";
        for (int i = 0; i < 100; ++i) {
            const double x = s * 0.1 + i / 3.0, y = i * 0.7071067811865476 + s / 7.0;
            snprintf(line, sizeof line, "%s{\"line\": [%.17g, %.17g, %.17g, %.17g]}", i ? ", " : "", x, y,
                     x + 1.0 / 3.0, y + 2.0 / 3.0);
            text += line;
        }
        text += "]}";
    }
    return text + "]}]}\n";
}

const char kOldTarget[] = R"({"format": "vek-drawing", "version": 3, "scale": 1, "frameScale": 1, "frames": [)"
                          R"({"frame": 1, "segments": [{"type": 0, "elements": [{"line": [0, 0, 1, 1]}]}]}]})"
                          "\n";

// vekhost.exe started on a script below ROOT, not waited for.
PROCESS_INFORMATION StartHost(const HostCase& host, const std::string& script, const std::string& name)
{
    host.WriteText(name + ".vks", script);
    const std::wstring exe = host.BinDir() + L"\\vekhost.exe";
    std::wstring command = L"\"" + exe + L"\" \"" + host.Path(name + ".vks") + L"\" --log \"" +
                           host.Path(name + ".txt") + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               host.Root().c_str(), &startup, &process));
    return process;
}

DWORD Finish(PROCESS_INFORMATION& process)
{
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

struct Fixture {
    HostCase host;
    std::string saved; // what a save of the big drawing writes
    Fixture()
    {
        host.WriteText("big.pls", BigDrawing());
        SessionResult run = host.Run("open big.pls\nsave reference.pls\n");
        EXPECT_EQ(run.exitCode, 0) << run.Report();
        saved = host.ReadText("reference.pls");
    }
};

TEST(KilledSave, TheTargetIsWholeAndTheNextSaveLeavesNoTemporaryFile)
{
    Fixture f;
    ASSERT_GT(f.saved.size(), 50u << 20);
    // Killed as soon as the temporary file appears, and when it is half written; over an old
    // target and where there was none.
    struct Case {
        long long killAt; // bytes in the temporary file
        bool oldTarget;
    };
    const Case cases[] = {{0, true}, {static_cast<long long>(f.saved.size() / 2), true}, {0, false},
                          {static_cast<long long>(f.saved.size() / 2), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "killed at " << c.killAt << " bytes, old target " << c.oldTarget);
        bool killedWhileWriting = false;
        for (int attempt = 0; attempt < 5 && !killedWhileWriting; ++attempt) {
            DeleteFileW(f.host.Path("target.pls").c_str());
            for (const std::wstring& name : TemporaryFiles(f.host)) DeleteFileW(f.host.Path(Utf8FromWide(name)).c_str());
            if (c.oldTarget) f.host.WriteText("target.pls", kOldTarget);
            PROCESS_INFORMATION process = StartHost(f.host, "open big.pls\nsave target.pls\n", "kill");
            while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                long long size = -1;
                TemporaryFiles(f.host, &size);
                if (size >= c.killAt && size >= 0 && size < static_cast<long long>(f.saved.size())) {
                    TerminateProcess(process.hProcess, 9);
                    killedWhileWriting = true;
                    break;
                }
            }
            Finish(process);
            if (c.oldTarget)
                EXPECT_TRUE(f.host.ReadText("target.pls") == kOldTarget || f.host.ReadText("target.pls") == f.saved);
            else
                EXPECT_TRUE(!f.host.Exists("target.pls") || f.host.ReadText("target.pls") == f.saved);
        }
        EXPECT_TRUE(killedWhileWriting) << "no try was killed while the file was written";

        SessionResult run = f.host.Run("open big.pls\nsave target.pls\n");
        EXPECT_EQ(run.exitCode, 0) << run.Report();
        EXPECT_EQ(f.host.ReadText("target.pls"), f.saved);
        EXPECT_TRUE(TemporaryFiles(f.host).empty()) << Utf8FromWide(TemporaryFiles(f.host)[0]);
    }
}

TEST(KilledSave, TwoHostsSavingOneFileAtOnceLeaveItWhole)
{
    Fixture f;
    f.host.WriteText("target.pls", kOldTarget);
    for (int round = 0; round < 3; ++round) {
        PROCESS_INFORMATION first = StartHost(f.host, "open big.pls\nsave target.pls\nsave target.pls\n", "first");
        PROCESS_INFORMATION second = StartHost(f.host, "open big.pls\nsave target.pls\nsave target.pls\n", "second");
        EXPECT_EQ(Finish(first), 0u) << f.host.ReadText("first.txt");
        EXPECT_EQ(Finish(second), 0u) << f.host.ReadText("second.txt");
        EXPECT_EQ(f.host.ReadText("target.pls"), f.saved);
        EXPECT_TRUE(TemporaryFiles(f.host).empty()) << Utf8FromWide(TemporaryFiles(f.host)[0]);
    }
}

} // namespace
