// The continuous flow's simulated keystrokes, in process: the exact keys that reach the host's
// own window, and that nothing reaches another program's window. The emulated host runs in this
// process, so this process is the host.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "key_witness_process.h"
#include "placed_drawings.h"
#include "placement/continuous_place.h"
#include "protocol/host_protocol_api.h"
#include "shell/batch_state.h"
#include "support/drawing_fixture.h"

namespace {

using testdrawing::Json;

// --- a window of this process that records the keys it receives ---------------------------

std::vector<std::string> g_ownKeys;

// Writes one line per message in the witness's form, such as "down 43 00 33": key code, scan code
// (bits 16 to 23 of lParam) and extra information, all in hex. GetMessageExtraInfo answers for the
// message last retrieved, so this must run while that message is being handled.
void RecordKey(const char* what, WPARAM key, LPARAM lParam)
{
    char line[96];
    snprintf(line, sizeof line, "%s %02X %02X %llX", what, static_cast<unsigned>(key),
             static_cast<unsigned>((lParam >> 16) & 0xFF),
             static_cast<unsigned long long>(GetMessageExtraInfo()));
    g_ownKeys.push_back(line);
}

LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN) RecordKey("down", wParam, lParam);
    else if (message == WM_KEYUP) RecordKey("up", wParam, lParam);
    else return DefWindowProcW(window, message, wParam, lParam);
    return 0;
}

HWND MakeOwnForegroundWindow()
{
    // A class name can be registered only once in a process, so the atom is kept for later calls.
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &OwnWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TilomerKeystrokeTest";
        atom = RegisterClassW(&windowClass);
    }
    HWND window = CreateWindowExW(0, L"TilomerKeystrokeTest", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                  100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    // Windows may refuse the foreground at first, so this asks up to 200 times, 10 ms apart, about
    // two seconds. The window is returned even if every try failed; the caller has to check.
    for (int attempt = 0; attempt < 200 && GetForegroundWindow() != window; ++attempt) {
        SetForegroundWindow(window);
        SetFocus(window);
        Sleep(10);
    }
    return window;
}

// Handles this thread's messages until `until` holds or the time is up.
template <class Until>
void PumpFor(DWORD milliseconds, Until until)
{
    // The unsigned difference stays right when the tick count wraps to zero. The condition is
    // tested before each round of messages, so one that already holds handles none.
    const DWORD start = GetTickCount();
    while (!until() && GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

// A key of our own after whatever the plug-in queued: once the witness has it, every key sent
// before it has arrived too.
constexpr BYTE kMarkerKey = VK_F5;
// VK_F5 is 0x74. Only the start of a line is compared with this, so scan code and extra
// information don't matter.
const std::string kMarkerDown = "down 74";

void SendMarker()
{
    keybd_event(kMarkerKey, 0, 0, 0);
    keybd_event(kMarkerKey, 0, KEYEVENTF_KEYUP, 0);
}

// Rereads the witness's keys for up to five seconds, then returns the lines before the first
// marker. If the marker never comes, the test fails here; otherwise an empty result could merely
// mean that nothing had arrived yet.
std::vector<std::string> KeysBeforeMarker(const KeyWitness& witness)
{
    std::vector<std::string> keys;
    PumpFor(5000, [&] {
        keys = witness.Keys();
        for (const std::string& key : keys)
            if (key.rfind(kMarkerDown, 0) == 0) return true;
        return false;
    });
    std::vector<std::string> before;
    for (const std::string& key : keys) {
        if (key.rfind(kMarkerDown, 0) == 0) return before;
        before.push_back(key);
    }
    ADD_FAILURE() << "the witness never received the marker key";
    return before;
}

TEST(Keystrokes, HostWindowGetsClearTheLettersAndEnter)
{
    HWND window = MakeOwnForegroundWindow();
    ASSERT_EQ(GetForegroundWindow(), window);
    // Keys that arrived while the window was coming to the foreground don't belong to the
    // comparison.
    g_ownKeys.clear();

    SendKeystrokes(L"CON");
    // Five keys, down and up each, make ten lines: Clear (0C), C, O, N and Enter (0D). They are
    // recorded only while this loop dispatches messages.
    PumpFor(5000, [] { return g_ownKeys.size() >= 10; });

    const std::vector<std::string> expected = {
        "down 0C 0C 0", "up 0C 0C 0",   //
        "down 43 00 33", "up 43 00 33", // C, O, N unshifted, with extra information 0x33
        "down 4F 00 33", "up 4F 00 33", //
        "down 4E 00 33", "up 4E 00 33", //
        "down 0D B9 0", "up 0D B9 0",
    };
    EXPECT_EQ(g_ownKeys, expected);
    DestroyWindow(window);
}

TEST(Keystrokes, NothingIsSentWhileAnotherProgramHasTheForeground)
{
    KeyWitness witness(false);
    ASSERT_TRUE(witness.Ready());
    ASSERT_EQ(GetForegroundWindow(), witness.Window());

    SendKeystrokes(L"CON");
    SendMarker();

    EXPECT_EQ(KeysBeforeMarker(witness), std::vector<std::string>{});
}

// --- the continuous flow with the witness in the foreground --------------------------------

int HandOver(int, void*)
{
    // Runs on the end button delivered after the start and puts the continuous flow's ready
    // function in place, so that the next point reaches the flow.
    VekCtlSetReadyFunc(&ContinuousPlaceReady, L"");
    return VEK_EXEC_NEXT_READY;
}

int StartContinuous()
{
    VekEvtSetEventMask(VEK_MASK_END_BUTTON);
    VekCtlSetExecuteFunc(&HandOver, L"");
    return 0;
}

void EndContinuous() {}

// The single line in frame 1 runs corner to corner, so its extent is the drawing's whole figure
// box.
Json DiagonalDrawing(double x1, double y1, double x2, double y2)
{
    Json drawing = testdrawing::EmptyDrawing();
    testdrawing::AddSegment(drawing, 1, 0, Json::array({testdrawing::Line(x1, y1, x2, y2)}));
    return drawing;
}

TEST(ContinuousPlacement, WithoutTheFocusItWaitsAndTheCommandWordTypedByHandGoesOn)
{
    testdrawing::TestFolder folder;
    const std::wstring workspace = folder.File(L"Tmp\\");
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"Tmp").c_str(), nullptr));
    testdrawing::WriteDrawing(folder.File(L"a.pls"), DiagonalDrawing(0, 0, 100, 50));
    testdrawing::WriteDrawing(folder.File(L"b.pls"), DiagonalDrawing(10, 10, 70, 40));
    testdrawing::WriteDrawing(folder.File(L"c.pls"), DiagonalDrawing(-20, 0, 20, 80));
    testdrawing::OpenDrawing(folder.File(L"host.pls"), testdrawing::EmptyDrawing());

    g_hostDrawingPath = folder.File(L"host.pls").c_str();
    g_tempFolder = workspace.c_str();
    g_drawingScale = 1.0;
    g_savedFrame = 2;
    g_orientation = 0;
    g_continuousSpacing = 20.0;
    g_batchFiles.RemoveAll();
    for (const wchar_t* name : {L"a.pls", L"b.pls", L"c.pls"}) g_batchFiles.Add(folder.File(name).c_str());
    g_placeIndex = 0;
    // These globals outlive a test, so the batch position, the offset and the prepared flag start
    // afresh.
    g_continuousOffsetX = g_continuousOffsetY = 0.0;
    g_continuousPrepared = false;

    // The witness takes the foreground back whenever it loses it, so the flow has to wait for the
    // command word instead of typing it.
    KeyWitness witness(true);
    ASSERT_TRUE(witness.Ready());

    VekHostSetRegistrationAccepted(1);
    ASSERT_EQ(VekCtlRegisterVekLib2(&StartContinuous, &EndContinuous), 1);
    ASSERT_EQ(VekHostStartCommand(), 0);
    VekHostClearTranscript();
    ASSERT_EQ(VekHostDeliverEvent(VEK_EVENT_END, 0, 0, nullptr), 1);
    ASSERT_EQ(VekHostDeliverEvent(VEK_EVENT_POINT, 1000, 2000, nullptr), 1);
    EXPECT_EQ(PlacedByFile(testdrawing::DumpDrawing()).size(), 1u);

    // Typed by hand: the Korean-mode form of the keys, then a mixed-case word.
    ASSERT_EQ(VekHostDeliverEvent(VEK_EVENT_KEYIN, 0, 0, L"채ㅜ"), 1);
    // On the two-set Korean layout C, O and N give ㅊ, ㅐ and ㅜ. The command must outlast this word
    // and end with the next one.
    EXPECT_TRUE(VekHostIsCommandRunning());
    ASSERT_EQ(VekHostDeliverEvent(VEK_EVENT_KEYIN, 0, 0, L"cOn"), 1);
    EXPECT_FALSE(VekHostIsCommandRunning());

    const Json dump = testdrawing::DumpDrawing();
    const auto placed = PlacedByFile(dump);
    ASSERT_EQ(placed.size(), 3u);
    // One below the other from (1000, 2000), 20 apart, left edges on x = 1000.
    struct Expected { const char* name; Extent box; };
    // Each top edge is 20 below the previous bottom: a.pls is 50 high, so it spans 1980 down to
    // 1930; b.pls, 30 high, 1910 to 1880; c.pls, 80 high, 1860 to 1780.
    for (const Expected& e : {Expected{"a.pls", {1000, 1930, 1100, 1980}},
                              Expected{"b.pls", {1000, 1880, 1060, 1910}},
                              Expected{"c.pls", {1000, 1780, 1040, 1860}}}) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(placed.count(e.name), 1u);
        const Extent& got = placed.at(e.name);
        EXPECT_DOUBLE_EQ(got.xmin, e.box.xmin);
        EXPECT_DOUBLE_EQ(got.ymin, e.box.ymin);
        EXPECT_DOUBLE_EQ(got.xmax, e.box.xmax);
        EXPECT_DOUBLE_EQ(got.ymax, e.box.ymax);
    }
    // The frame set in g_savedFrame is current again at the end.
    EXPECT_EQ(dump.value("currentFrame", 0), 2);

    const auto transcript = VekHostTranscript();
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), L"done"), 1);
    EXPECT_EQ(std::count_if(transcript.begin(), transcript.end(),
                            [](const std::wstring& l) { return l.rfind(L"box: ", 0) == 0 || l.rfind(L"error: ", 0) == 0; }),
              0);

    // Sent last, so that a keystroke the flow had queued for the witness would be listed before
    // it.
    SendMarker();
    EXPECT_EQ(KeysBeforeMarker(witness), std::vector<std::string>{});
}

} // namespace
