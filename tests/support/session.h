// End-to-end sessions: run the real host program, vekhost.exe, with a session script against the
// real plug-in in a fresh host folder of its own, and read what it left behind.
//
//   TEST(Batch, OneDrawingIsPlaced)
//   {
//       HostCase host;                                   // a fresh ROOT with ROOT\host\bin\*
//       host.WriteJson("drawings/a.pls", MakeDrawing());  // files below ROOT
//       SessionResult run = host.Run(R"(
//           open drawings/a.pls
//           start
//           end
//           dialog add drawings/b.pls
//           dialog ok
//           point 0 0
//           dump out.json
//       )");
//       ASSERT_EQ(run.exitCode, 0) << run.Report();
//       EXPECT_TRUE(run.Has(L"prompt: 배치시작점지시 :"));
//       nlohmann::json dump = host.ReadJson("out.json");
//   }
//
// Layout of one case (ROOT is a new folder below the Windows temporary folder):
//   ROOT\host\bin\     vekhost.exe, VekLib.dll, Tilomer.dll copied from $TILOMER_BIN_DIR
//   ROOT\host\         the plug-in's host directory; its workspace is ROOT\host\vek_ap\Tmp
//   ROOT\session.vks   the script of the last Run; relative paths in it are taken from ROOT
//   ROOT\transcript-N.txt, ROOT\output-N.txt   the transcript and vekhost's messages of the Nth Run
// ROOT is deleted when the case ends and the test has not failed; after a failure it is kept and
// its path is printed.
//
// Sessions use the shared X display, keystrokes and the registry of the wine prefix: add every
// test program that uses this library with SERIAL.
#pragma once

#include <nlohmann/json.hpp>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

// What one run of vekhost.exe gave.
struct SessionResult {
    // vekhost's exit code: 0 when every line ran, 1 when a line could not run; -1 when it was
    // killed after the timeout.
    int exitCode = -1;
    bool timedOut = false;
    // The transcript, one entry per line ("startup: 0", "prompt: ...", "box: ...", "done", ...).
    std::vector<std::wstring> transcript;
    // What vekhost wrote to its standard output and error (its messages, e.g. the failing line).
    std::wstring output;

    // Whether the transcript has exactly this line.
    bool Has(const std::wstring& line) const;
    // Index of the first transcript line equal to line at or after from, or -1.
    int Find(const std::wstring& line, int from = 0) const;
    // How many transcript lines are equal to line.
    int Count(const std::wstring& line) const;
    // The transcript lines that start with prefix (e.g. L"box: ").
    std::vector<std::wstring> Starting(const std::wstring& prefix) const;
    // Exit code, messages and transcript as one text, for failure messages (UTF-8).
    std::string Report() const;
};

class HostCase {
public:
    // Makes ROOT and copies the host and the plug-in into ROOT\host\bin; with a host folder,
    // into ROOT\HOSTFOLDER\bin instead (a relative path, e.g. one in Hangul). The system does
    // not start programs whose path is MAX_PATH characters or longer.
    HostCase();
    explicit HostCase(const std::wstring& hostFolder);
    ~HostCase();
    HostCase(const HostCase&) = delete;
    HostCase& operator=(const HostCase&) = delete;

    const std::wstring& Root() const { return root_; }
    std::wstring HostDir() const;      // ROOT\host (or ROOT\HOSTFOLDER)
    std::wstring BinDir() const;       // HostDir()\bin
    std::wstring WorkspaceDir() const; // HostDir()\vek_ap\Tmp (no trailing backslash)
    // ROOT\relative, with "/" turned into "\"; an absolute path is returned as it is.
    std::wstring Path(const std::string& relative) const;

    // Files below ROOT (folders are created as needed). Text is UTF-8.
    void WriteText(const std::string& relative, const std::string& utf8) const;
    void WriteJson(const std::string& relative, const nlohmann::json& json) const;
    std::string ReadText(const std::string& relative) const; // empty when missing
    // The JSON file (e.g. a dump); null when it is missing or not JSON.
    nlohmann::json ReadJson(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // Copies another file of $TILOMER_BIN_DIR into ROOT\host\bin (e.g. a test plug-in).
    void CopyBinary(const std::string& name) const;

    // Writes the UTF-8 script to ROOT\session.vks and runs
    //   ROOT\host\bin\vekhost.exe ROOT\session.vks --log ROOT\transcript-N.txt ARGS...
    // waiting at most timeoutMs (then the process is killed). ARGS: e.g. "--refuse-registration",
    // "--plugin", "TestPlugin.dll".
    SessionResult Run(const std::string& script, const std::vector<std::wstring>& args = {},
                      DWORD timeoutMs = 300000) const;

private:
    std::wstring root_;
    mutable int runs_ = 0;
    std::wstring hostFolder_;
};

// The plug-in's settings key, HKEY_CURRENT_USER\SOFTWARE\Quenlow\VEK\Tilomer.
namespace settings_key {

extern const wchar_t kKey[];

// Deletes the key with its values (nothing happens when it does not exist).
void DeleteKey();
// Writes a REG_SZ value (the key is created as needed).
void SetString(const std::wstring& name, const std::wstring& value);
// The REG_SZ value; nothing when it is missing or of another type.
std::optional<std::wstring> GetString(const std::wstring& name);
// The value's registry type (REG_SZ, REG_DWORD, ...), or REG_NONE when it is missing.
DWORD ValueType(const std::wstring& name);

} // namespace settings_key
