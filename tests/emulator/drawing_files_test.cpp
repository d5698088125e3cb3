// Drawing files: what is saved loads back the same; a file that is not a drawing never disturbs
// the open one; a save that cannot be made leaves everything as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "model/host_drawing_api.h"
#include "protocol/host_protocol_api.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

Json EveryKind()
{
    Json d = EmptyDrawing(0.5, 2.0);
    d["paper"] = {594.0, 420.0};
    SetOrigin(d, 1, 10.25, -3.5);
    SetOrigin(d, 2, 0.1, 0.2);
    Json polyline = {{"polyline", {{0.0, 0.0}, {5.0, 5.0}, {10.0, 0.0}}}, {"style", 2}};
    AddSegment(d, 1, 0,
               {Line(0, 0, 1.0 / 3.0, 1e-9), Circle(5, 5, 2), Arc(0, 0, 3, 0, 0, 3, 3),
                PointElement(-1, -2), polyline, Rectangle(1, 1, 4, 3)},
               {5, 7});
    AddSegment(d, 1, 1, {Dimension(16, {0.0, 0.0}, {30.0, 0.0}, {15.0, 8.0}),
                         Dimension(20, {0.0, 0.0}, {0.0, 12.0}, {-5.0, 6.0}, 2, 99.5)});
    Json comment = Comment("도면 제목 – Title", 3, 4, 3.5, 6);
    comment["comment"]["kind"] = 35;
    comment["comment"]["angle"] = 0.5;
    comment["comment"]["placement"] = 3;
    comment["comment"]["fields"] = {{"120", 1.5}, {"176", -2.25}};
    AddSegment(d, 2, 2, {comment, Comment("second line", 3, -2)});
    return d;
}

// The dump without what names this particular load (numbers, path).
Json Content(Json dump)
{
    dump.erase("path");
    for (Json& f : dump["frames"])
        for (Json& s : f["segments"])
            s.erase("id");
    return dump;
}

std::string FileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DrawingFiles, SavedDrawingLoadsBackElementByElement)
{
    TestFolder folder;
    OpenDrawing(folder.File(L"source.pls"), EveryKind());
    Json before = Content(DumpDrawing());
    EXPECT_EQ(before["scale"], 0.5);
    EXPECT_EQ(before["frames"][1]["segments"][0]["elements"][0]["comment"]["text"],
              "도면 제목 – Title");

    std::wstring copy = folder.File(L"copy.ulcad");
    ASSERT_EQ(VekFilSaveCadDrawing(copy.c_str(), 0), 0);
    EXPECT_EQ(std::wstring(VekFilGetCadDrawingPath()), copy);
    VekHostNewDrawing();
    ASSERT_EQ(VekFilLoadCadDrawing(copy.c_str(), 0), 0);
    EXPECT_EQ(Content(DumpDrawing()), before);
}

TEST(DrawingFiles, EscapedTextsAndUnknownKeysAreRead)
{
    TestFolder folder;
    Json d = EmptyDrawing();
    AddSegment(d, 1, 2, {Comment("placeholder", 0, 0)});
    d["comment"] = "keys the host does not know are passed over";
    d["frames"][0]["segments"][0]["elements"][0]["comment"]["tags"] = {{"a", {1, 2}}};
    std::string text = d.dump();
    text.replace(text.find("placeholder"), 11, "\\uD55C\\uAE00 \\ud83d\\ude00 \\\"q\\\" \\t/");
    std::wstring path = folder.File(L"escapes.pls");
    std::ofstream(path.c_str(), std::ios::binary) << text;
    ASSERT_EQ(VekHostOpenDrawing(path.c_str()), 0);
    EXPECT_EQ(SegmentsOfType(DumpDrawing(), 2)[0]["elements"][0]["comment"]["text"],
              "한글 😀 \"q\" \t/");
}

TEST(DrawingFiles, ByteOrderMarkAndNumbersBelowDoubleAreRead)
{
    // Windows editors begin UTF-8 with a byte-order mark; a number too small for a double is
    // its nearest one.
    TestFolder folder;
    Json d = EmptyDrawing();
    AddSegment(d, 1, 0, {Line(1, 2, 3, 4)});
    std::string text = d.dump();
    const std::string line = "[1.0,2.0,3.0,4.0]";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    text.replace(text.find(line), line.size(),
                 "[1e-400,-1e-400,3e-324,0." + std::string(400, '0') + "1]");
    std::wstring path = folder.File(L"bom.pls");
    std::ofstream(path.c_str(), std::ios::binary) << "\xEF\xBB\xBF" << text;
    ASSERT_EQ(VekHostOpenDrawing(path.c_str()), 0);
    std::wstring saved = folder.File(L"saved.pls");
    ASSERT_EQ(VekFilSaveCadDrawing(saved.c_str(), 0), 0);
    EXPECT_NE(FileBytes(saved).find("{\"line\": [0, -0, 5e-324, 0]}"), std::string::npos)
        << FileBytes(saved);
}

TEST(DrawingFiles, TheDocumentedExampleOpens)
{
    const char* source = std::getenv("TILOMER_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string doc = FileBytes(WideFromUtf8(source) + L"/docs/drawing-format.md");
    size_t start = doc.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    start += 8;
    std::string example = doc.substr(start, doc.find("```", start) - start);

    TestFolder folder;
    std::wstring path = folder.File(L"example.pls");
    std::ofstream(path.c_str(), std::ios::binary) << example;
    ASSERT_EQ(VekHostOpenDrawing(path.c_str()), 0);
    Json dump = DumpDrawing();
    EXPECT_EQ(dump["scale"], 0.5);
    EXPECT_EQ(SegmentsOfType(dump, 1, 1).size(), 1u);
    std::vector<Json> title = DumpSegments(dump, 2);
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title[0]["attributes"], Json::array({5}));
    EXPECT_EQ(title[1]["elements"][0]["comment"]["text"], "브래킷");
}

TEST(DrawingFiles, VersionedSaves)
{
    TestFolder folder;
    OpenDrawing(folder.File(L"a.pls"), EveryKind());
    for (int version : {2, 3}) {
        std::wstring path = folder.File(L"v" + std::to_wstring(version) + L".pls");
        ASSERT_EQ(VekFilSaveCadDrawingVersion(path.c_str(), 0, version), 0);
        EXPECT_EQ(Json::parse(FileBytes(path))["version"], version);
        ASSERT_EQ(VekHostOpenDrawing(path.c_str()), 0);
    }
    for (int version : {0, 1, 4}) {
        std::wstring path = folder.File(L"bad.pls");
        EXPECT_EQ(VekFilSaveCadDrawingVersion(path.c_str(), 0, version), -1);
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    std::wstring plain = folder.File(L"plain.pls");
    ASSERT_EQ(VekFilSaveCadDrawing(plain.c_str(), 0), 0);
    EXPECT_EQ(Json::parse(FileBytes(plain))["version"], 3);
}

TEST(DrawingFiles, ModifiedFlagAndPath)
{
    TestFolder folder;
    std::wstring path = folder.File(L"m.pls");
    OpenDrawing(path, EveryKind());
    EXPECT_EQ(VekFilIsModified(), 0);
    EXPECT_EQ(std::wstring(VekFilGetCadDrawingPath()), path);
    EXPECT_EQ(VekEnvGetCurrentFrame(), 1);

    VekHostTouchDrawing();
    EXPECT_EQ(VekFilIsModified(), 1);
    std::wstring copy = folder.File(L"copy.pls");
    ASSERT_EQ(VekFilSaveCadDrawingAsTmpFile(copy.c_str()), 0);
    EXPECT_EQ(VekFilIsModified(), 1);
    EXPECT_EQ(std::wstring(VekFilGetCadDrawingPath()), path);
    ASSERT_EQ(VekFilSaveCadDrawingVersion(path.c_str(), 0, 2), 0);
    EXPECT_EQ(VekFilIsModified(), 0);

    VekEnvSetFrame(2);
    ASSERT_EQ(VekEnvMoveOriginPosition({1.0, 2.0}), 0);
    EXPECT_EQ(VekFilIsModified(), 1);
    ASSERT_EQ(VekHostOpenDrawing(copy.c_str()), 0);
    EXPECT_EQ(VekFilIsModified(), 0);
    EXPECT_EQ(VekEnvGetCurrentFrame(), 1);

    VekEnvSetFrame(2);
    ASSERT_EQ(VekFilInitCadDrawing(), 0);
    EXPECT_EQ(std::wstring(VekFilGetCadDrawingPath()), L"");
    EXPECT_EQ(VekFilIsModified(), 0);
    EXPECT_EQ(VekEnvGetCurrentFrame(), 1);
    EXPECT_EQ(VekEnvGetScale(), 1.0);
    EXPECT_EQ(VekEnvGetFrameScale(), 1.0);
    EXPECT_TRUE(DumpSegments(DumpDrawing()).empty());
}

TEST(DrawingFiles, FramesOriginsAndScales)
{
    TestFolder folder;
    OpenDrawing(folder.File(L"f.pls"), EveryKind());
    VekPoint origin;
    VekEnvSetFrame(1);
    ASSERT_EQ(VekEnvGetOriginPosition(&origin), 0);
    EXPECT_EQ(origin.x, 10.25);
    EXPECT_EQ(origin.y, -3.5);
    VekEnvSetFrame(2);
    ASSERT_EQ(VekEnvGetOriginPosition(&origin), 0);
    EXPECT_EQ(origin.x, 0.1);
    EXPECT_EQ(VekEnvSetFrame(3), -1);
    EXPECT_EQ(VekEnvGetCurrentFrame(), 2);

    ASSERT_EQ(VekEnvMoveOriginPosition({0.0, 0.0}), 0);
    ASSERT_EQ(VekEnvGetOriginPosition(&origin), 0);
    EXPECT_EQ(origin.x, 0.0);
    VekEnvSetFrame(1);
    ASSERT_EQ(VekEnvGetOriginPosition(&origin), 0);
    EXPECT_EQ(origin.x, 10.25);

    EXPECT_EQ(VekEnvGetScale(), 0.5);
    EXPECT_EQ(VekEnvGetFrameScale(), 2.0);
    ASSERT_EQ(VekEnvSetScale(0.25), 0);
    EXPECT_EQ(VekEnvGetScale(), 0.25);
    EXPECT_EQ(VekEnvSetScale(0.0), -1);
    double w = 0, h = 0;
    ASSERT_EQ(VekEnvGetPaperSize(&w, &h), 0);
    EXPECT_EQ(w, 594.0);
    EXPECT_EQ(h, 420.0);
}

TEST(DrawingFiles, FilesThatAreNotDrawingsLeaveTheOpenDrawingAsItWas)
{
    TestFolder folder;
    const Json good = EveryKind();
    const std::string text = good.dump();
    auto edited = [&](void (*edit)(Json&)) {
        Json d = good;
        edit(d);
        return d.dump();
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"missing file", ""},
        {"empty file", ""},
        {"truncated", text.substr(0, text.size() / 2)},
        {"not JSON", "drawing, version 3"},
        {"JSON but no object", "[1, 2, 3]"},
        {"text after the drawing", text + " {}"},
        {"two drawings", text + text},
        {"leading zero", replaced("\"version\":3", "\"version\":03")},
        {"NaN literal", replaced("\"line\":[0.0", "\"line\":[NaN")},
        {"line break inside a text", replaced("second line", "second\nline")},
        {"unknown escape", replaced("second line", "second\\qline")},
        {"nesting beyond reason",
         replaced("{\"format\"", "{\"deep\":" + std::string(100, '[') + std::string(100, ']') +
                                      ",\"format\"")},
        {"other format", edited([](Json& d) { d["format"] = "dxf"; })},
        {"version 1", edited([](Json& d) { d["version"] = 1; })},
        {"version 4", edited([](Json& d) { d["version"] = 4; })},
        {"version as text", edited([](Json& d) { d["version"] = "3"; })},
        {"no frames", edited([](Json& d) { d.erase("frames"); })},
        {"no scale", edited([](Json& d) { d.erase("scale"); })},
        {"scale 0", edited([](Json& d) { d["scale"] = 0; })},
        {"scale as text", edited([](Json& d) { d["scale"] = "1"; })},
        {"frame 3", edited([](Json& d) { d["frames"][0]["frame"] = 3; })},
        {"frame twice", edited([](Json& d) { d["frames"][1]["frame"] = 1; })},
        {"origin of one number", edited([](Json& d) { d["frames"][0]["origin"] = {1.0}; })},
        {"segment type 7", edited([](Json& d) { d["frames"][0]["segments"][0]["type"] = 7; })},
        {"elements not a list",
         edited([](Json& d) { d["frames"][0]["segments"][0]["elements"] = "none"; })},
        {"line of three numbers", edited([](Json& d) {
             d["frames"][0]["segments"][0]["elements"][0]["line"] = {1, 2, 3};
         })},
        {"coordinate as text", edited([](Json& d) {
             d["frames"][0]["segments"][0]["elements"][0]["line"][0] = "0";
         })},
        {"coordinate null, as JSON writes NaN", edited([](Json& d) {
             d["frames"][0]["segments"][0]["elements"][0]["line"][0] = std::nan("");
         })},
        {"coordinate beyond double", replaced("\"line\":[0.0", "\"line\":[1e999")},
        {"unknown element", edited([](Json& d) {
             d["frames"][0]["segments"][0]["elements"][0] = {{"spline", {1, 2}}};
         })},
        {"two kinds in one element", edited([](Json& d) {
             d["frames"][0]["segments"][0]["elements"][0]["circle"] = {1, 2, 3};
         })},
        {"comment without text", edited([](Json& d) {
             d["frames"][1]["segments"][0]["elements"][0]["comment"].erase("text");
         })},
        {"comment field at offset 100", edited([](Json& d) {
             d["frames"][1]["segments"][0]["elements"][0]["comment"]["fields"]["100"] = 1;
         })},
        {"measure mode 3", edited([](Json& d) {
             d["frames"][0]["segments"][1]["elements"][0]["dimension"]["mode"] = 3;
         })},
        {"dimension of one point", edited([](Json& d) {
             d["frames"][0]["segments"][1]["elements"][0]["dimension"]["points"] = {{0.0, 0.0}};
         })},
        {"live measure beyond double", edited([](Json& d) {
             d["frames"][0]["segments"][1]["elements"][0]["dimension"]["points"] = {
                 {-1e308, 0.0}, {1e308, 0.0}};
         })},
        {"key given twice", replaced("\"version\":3", "\"version\":3,\"version\":3")},
        {"unknown key given twice", replaced("{\"format\"", "{\"x\":1,\"x\":[],\"format\"")},
        {"comment field given twice", replaced("\"176\"", "\"0120\"")},
        {"byte-order mark of UTF-16", "\xFF\xFE" + text},
    };
    OpenDrawing(folder.File(L"open.pls"), good);
    VekEnvSetFrame(2);
    VekHostTouchDrawing();
    const Json before = DumpDrawing();

    for (const auto& [why, bytes] : cases) {
        std::wstring path = folder.File(L"bad.pls");
        DeleteFileW(path.c_str());
        if (std::string(why) != "missing file")
            std::ofstream(path.c_str(), std::ios::binary) << bytes;
        EXPECT_EQ(VekFilLoadCadDrawing(path.c_str(), 0), -1) << why;
        EXPECT_EQ(VekHostOpenDrawing(path.c_str()), -1) << why;
        EXPECT_EQ(VekFilInsertCadDrawing2(path.c_str(), {0.0, 0.0}, 0.0, 3, 0), -1) << why;
        EXPECT_EQ(DumpDrawing(), before) << why;
    }
}

TEST(DrawingFiles, SavesThatCannotBeMadeChangeNothing)
{
    TestFolder folder;
    std::wstring path = folder.File(L"open.pls");
    OpenDrawing(path, EveryKind());
    VekHostTouchDrawing();

    std::wstring missing = folder.File(L"no such folder\\x.pls");
    std::wstring locked = folder.File(L"locked.pls");
    std::ofstream(locked.c_str()) << "kept";
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);

    for (const std::wstring& target : {missing, locked, folder.Path()}) {
        EXPECT_EQ(VekFilSaveCadDrawing(target.c_str(), 0), -1);
        EXPECT_EQ(VekFilSaveCadDrawingVersion(target.c_str(), 0, 2), -1);
        EXPECT_EQ(VekFilSaveCadDrawingAsTmpFile(target.c_str()), -1);
        EXPECT_EQ(VekHostSaveDrawing(target.c_str()), -1);
    }
    EXPECT_EQ(FileBytes(locked), "kept");
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(std::wstring(VekFilGetCadDrawingPath()), path);
    EXPECT_EQ(VekFilIsModified(), 1);

    // Nothing but the drawing itself is left in the folder.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder.Path() + L"\\*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST(DrawingFiles, NumbersThatAreNotFiniteNeverEnterTheDrawing)
{
    TestFolder folder;
    OpenDrawing(folder.File(L"n.pls"), EveryKind());
    const double nan = std::nan("");
    const double inf = INFINITY;
    VekEnvSetFrame(1);
    EXPECT_EQ(VekEnvMoveOriginPosition({nan, 0.0}), -1);
    EXPECT_EQ(VekEnvSetScale(inf), -1);
    int segment = VekSgmCreateSegment(0, 0);
    VekPrimitive line = {};
    line.type = VEK_PRIMITIVE_LINE;
    line.d[2] = inf;
    EXPECT_EQ(VekFigCreateFigure(segment, &line), -1);
    EXPECT_EQ(VekSgmEditSegment2(0, {0, 0}, {nan, 0}, 0.0, 1.0, 1, 0), -1);
    EXPECT_EQ(VekFilInsertCadDrawing2(folder.File(L"n.pls").c_str(), {0, inf}, 0.0, 3, 0), -1);

    // A factor that overflows the coordinates moves nothing.
    VekEnvSetFrame(1);
    ASSERT_EQ(VekSgmSearchSegment(0, [](int) { return 1; }, 3), 0);
    Json before = DumpDrawing();
    EXPECT_EQ(VekSgmEditSegment2(3, {-1e300, 0}, {0, 0}, 0.0, 1e300, 1, 3), -1);
    EXPECT_EQ(DumpDrawing(), before);

    // The drawing stays savable.
    std::wstring saved = folder.File(L"saved.pls");
    ASSERT_EQ(VekFilSaveCadDrawing(saved.c_str(), 0), 0);
    EXPECT_EQ(VekHostOpenDrawing(saved.c_str()), 0);

    // Points still finite but too far apart for a double: the live measure would not be.
    Json d = EmptyDrawing();
    AddSegment(d, 1, 1, {Dimension(16, {0.0, 0.0}, {30.0, 0.0}, {15.0, 8.0})});
    OpenDrawing(folder.File(L"far.pls"), d);
    ASSERT_EQ(VekSgmSearchSegment(0, [](int) { return 1; }, 3), 0);
    before = DumpDrawing();
    EXPECT_EQ(VekSgmEditSegment2(3, {15.0, 0.0}, {0, 0}, 0.0, 1e307, 1, 3), -1);
    EXPECT_EQ(DumpDrawing(), before);
    ASSERT_EQ(VekFilSaveCadDrawing(saved.c_str(), 0), 0);
}

} // namespace

// Opening a file again takes the drawing the host still holds from the last time when the file is
// unchanged on disk and the drawing is still as the file gave it; the plug-in sees what a fresh
// read gives either way: the file's content and view, and numbers never used before.
TEST(DrawingFiles, OpeningAFileAgainGivesWhatItHoldsNow)
{
    TestFolder folder;
    Json drawing = EveryKind();
    drawing["view"] = {{"display", {1.5, 2.5}}, {"zoom", {0.0, 0.0, 100.0, 50.0}}};
    for (int s = 0; s < 60; ++s) AddSegment(drawing, 1, 0, {Line(s, 0, s + 0.5, 123.5)});
    const std::string text = drawing.dump();
    std::string other = text;
    other.replace(other.find("123.5"), 5, "124.5"); // the same size, another content

    struct Case {
        const char* what;
        void (*between)(const std::wstring& file, const std::wstring& elsewhere, const std::string& other);
        bool reread; // the file must be read again
    };
    const Case cases[] = {
        {"nothing", [](const std::wstring&, const std::wstring&, const std::string&) {}, false},
        {"the view moved",
         [](const std::wstring&, const std::wstring&, const std::string&) {
             VekEnvMoveDisplayPosition({5, 5});
             VekFilFitZoom2(1, 2, 3, 4);
             VekEnvSetFrame(2);
         },
         false},
        {"another drawing opened", [](const std::wstring&, const std::wstring& elsewhere, const std::string&) {
             VekHostOpenDrawing(elsewhere.c_str());
         }, false},
        {"an empty drawing", [](const std::wstring&, const std::wstring&, const std::string&) { VekHostNewDrawing(); }, false},
        {"edited, not saved",
         [](const std::wstring&, const std::wstring& elsewhere, const std::string&) {
             VekSgmCreateSegment(0, 0);
             VekHostOpenDrawing(elsewhere.c_str());
         },
         true},
        {"edited and saved over it",
         [](const std::wstring& file, const std::wstring& elsewhere, const std::string&) {
             VekEnvSetScale(0.25);
             VekHostSaveDrawing(file.c_str());
             VekHostOpenDrawing(elsewhere.c_str());
         },
         true},
        {"rewritten in place, same size",
         [](const std::wstring& file, const std::wstring&, const std::string& other) {
             HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             DWORD done = 0;
             WriteFile(h, other.data(), static_cast<DWORD>(other.size()), &done, nullptr);
             CloseHandle(h);
         },
         true},
        {"replaced by a copy that keeps its times",
         [](const std::wstring& file, const std::wstring& elsewhere, const std::string&) {
             CopyFileW((elsewhere + L".same-size").c_str(), file.c_str(), FALSE);
         },
         true},
    };
    // The files must be older than the grain of file times before the host can trust them.
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::ofstream(folder.File(L"a" + std::to_wstring(i) + L".pls").c_str(), std::ios::binary) << text;
        std::ofstream(folder.File(L"b" + std::to_wstring(i) + L".pls.same-size").c_str(), std::ios::binary) << other;
        WriteDrawing(folder.File(L"b" + std::to_wstring(i) + L".pls"), EmptyDrawing());
    }
    Sleep(2500);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::wstring file = folder.File(L"a" + std::to_wstring(i) + L".pls");
        OpenDrawing(file);
        int lastId = 0;
        for (const Json& s : DumpSegments(DumpDrawing())) lastId = std::max(lastId, s["id"].get<int>());
        c.between(file, folder.File(L"b" + std::to_wstring(i) + L".pls"), other);

        const long work = VekHostWorkCount();
        OpenDrawing(file);
        const long read = VekHostWorkCount() - work;
        const Json again = DumpDrawing();
        // What a fresh read of the file as it is now gives.
        const std::wstring fresh = folder.File(L"fresh" + std::to_wstring(i) + L".pls");
        CopyFileW(file.c_str(), fresh.c_str(), FALSE);
        OpenDrawing(fresh);
        EXPECT_EQ(Content(again), Content(DumpDrawing()));
        EXPECT_EQ(again["path"], Utf8FromWide(file));
        EXPECT_EQ(again["currentFrame"], 1);
        EXPECT_EQ(again["modified"], false);
        for (const Json& s : DumpSegments(again)) EXPECT_GT(s["id"].get<int>(), lastId);
        // Reading and parsing the file counts a part of work for each segment at least.
        if (c.reread) EXPECT_GE(read, 60);
        else EXPECT_LT(read, 10);
    }
}

// A big drawing file is read in parts at once, each part from where a segment seems to start; what
// it gives must be what a whole read gives, also when objects that look like segments sit where
// the parts are looked for, and a fault anywhere refuses the file as a whole read would.
TEST(DrawingFiles, BigDrawingsReadAsAWhole)
{
    TestFolder folder;
    constexpr int kSegments = 2000;
    constexpr int kLines = 80;
    auto big = [&](bool lookalikes) {
        Json d = EmptyDrawing();
        for (int s = 0; s < kSegments; ++s) {
            Json elements = Json::array();
            for (int i = 0; i < kLines; ++i) {
                Json line = Line(s + i / 7.0, s / 3.0, -i / 11.0, s * 1e-5 + i);
                if (lookalikes)
                    line["tags"] = {{{"type", 0}, {"elements", Json::array()}}};
                elements.push_back(line);
            }
            if (s % 97 == 0)
                elements.push_back(Comment("{\"type\": 0, \"elements\": []}, {", s, 0));
            AddSegment(d, 1, s % 3, elements, {s});
        }
        AddSegment(d, 2, 0, {Line(1, 2, 3, 4)});
        return d;
    };
    // Frame and order of the segments, their types, attributes and geometry.
    auto content = [](const Json& dump) {
        Json segments = Json::array();
        for (const Json& s : DumpSegments(dump)) {
            Json elements = Json::array();
            for (const Json& e : s["elements"])
                elements.push_back(e.contains("line") ? e["line"] : e["comment"]["text"]);
            segments.push_back({s["frame"], s["type"], s.value("attributes", Json::array()), elements});
        }
        return segments;
    };
    // Elements are numbered in the file's order (the search walks them in the drawing's order).
    auto numberedInOrder = [] {
        static std::vector<int> numbers;
        numbers.clear();
        VekSgmSearchSegment(0, [](int element) {
            numbers.push_back(element);
            return 0;
        }, 0);
        return numbers.size() == kSegments * kLines + (kSegments + 96) / 97 &&
               std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<int>()) == numbers.end();
    };

    for (bool lookalikes : {false, true}) {
        const Json drawing = big(lookalikes);
        const std::string text = drawing.dump();
        ASSERT_GT(text.size(), 8u << 20);
        const std::wstring path = folder.File(L"big.pls");
        OpenDrawing(path, drawing);
        const Json read = content(DumpDrawing());
        EXPECT_TRUE(read == content(drawing)) << lookalikes;
        EXPECT_TRUE(numberedInOrder()) << lookalikes;

        // As the host writes it, one segment a line.
        const std::wstring saved = folder.File(L"saved.pls");
        ASSERT_EQ(VekFilSaveCadDrawing(saved.c_str(), 0), 0);
        VekHostNewDrawing();
        ASSERT_EQ(VekHostOpenDrawing(saved.c_str()), 0);
        EXPECT_TRUE(content(DumpDrawing()) == read) << lookalikes;
        EXPECT_TRUE(numberedInOrder()) << lookalikes;

        // A fault late in the file, far from where reading began.
        const Json before = DumpDrawing();
        std::string broken = text;
        const size_t late = broken.find("\"line\":[", broken.size() * 7 / 8);
        ASSERT_NE(late, std::string::npos);
        broken.insert(late + 8, "\"0\",");
        std::ofstream(path.c_str(), std::ios::binary) << broken;
        EXPECT_EQ(VekHostOpenDrawing(path.c_str()), -1) << lookalikes;
        EXPECT_EQ(std::wstring(VekHostOpenFailure()), L"a number was expected") << lookalikes;
        EXPECT_EQ(DumpDrawing(), before) << lookalikes;
    }

    // Opened again once the file is older than the grain of file times (read once more, then
    // taken as held): the same drawing, numbered in order above every number before.
    const std::wstring saved = folder.File(L"saved.pls");
    ASSERT_EQ(VekHostOpenDrawing(saved.c_str()), 0);
    const Json read = content(DumpDrawing());
    Sleep(2500);
    ASSERT_EQ(VekHostOpenDrawing(saved.c_str()), 0);
    static int highest = 0;
    highest = 0;
    VekSgmSearchSegment(0, [](int element) {
        highest = std::max(highest, element);
        return 0;
    }, 0);
    ASSERT_EQ(VekHostOpenDrawing(saved.c_str()), 0);
    EXPECT_TRUE(content(DumpDrawing()) == read);
    EXPECT_TRUE(numberedInOrder());
    static int lowest = 0;
    lowest = INT_MAX;
    VekSgmSearchSegment(0, [](int element) {
        lowest = std::min(lowest, element);
        return 0;
    }, 0);
    EXPECT_GT(lowest, highest);
}

TEST(DrawingFiles, InsertingFrameByFrameGivesWhatTheFileHoldsNow)
{
    TestFolder folder;
    Json drawing = EmptyDrawing();
    for (int s = 0; s < 60; ++s) AddSegment(drawing, 1, 0, {Line(s, 0, s + 0.5, 123.5)});
    for (int s = 0; s < 60; ++s) AddSegment(drawing, 2, 0, {Line(s, 0, s + 0.5, 223.5)});
    const std::string text = drawing.dump();
    std::string other = text;
    other.replace(other.find("223.5"), 5, "224.5"); // the same size, another title

    struct Case {
        const char* what;
        void (*between)(const std::wstring& file, const std::string& other);
        bool reread; // the title's insertion must read the file again
    };
    const Case cases[] = {
        {"nothing", [](const std::wstring&, const std::string&) {}, false},
        {"rewritten in place, same size",
         [](const std::wstring& file, const std::string& other) {
             HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             DWORD done = 0;
             WriteFile(h, other.data(), static_cast<DWORD>(other.size()), &done, nullptr);
             CloseHandle(h);
         },
         true},
        {"replaced by a copy that keeps its times",
         [](const std::wstring& file, const std::string&) {
             CopyFileW((file + L".same-size").c_str(), file.c_str(), FALSE);
         },
         true},
    };
    // The files must be older than the grain of file times before the host can trust them.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::wstring file = folder.File(L"a" + std::to_wstring(i) + L".pls");
        std::ofstream(file.c_str(), std::ios::binary) << text;
        std::ofstream((file + L".same-size").c_str(), std::ios::binary) << other;
    }
    Sleep(2500);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::wstring file = folder.File(L"a" + std::to_wstring(i) + L".pls");
        VekHostNewDrawing();
        VekEnvSetFrame(1);
        ASSERT_EQ(VekFilInsertCadDrawing2(file.c_str(), {10.0, 0.0}, 0.0, 3, 0), 0);
        c.between(file, other);
        VekEnvSetFrame(2);
        const long work = VekHostWorkCount();
        ASSERT_EQ(VekFilInsertCadDrawing2(file.c_str(), {20.0, 0.0}, 0.0, 4, 0), 0);
        const long read = VekHostWorkCount() - work;
        const std::vector<Json> title = DumpSegments(DumpDrawing(), 2);
        ASSERT_EQ(title.size(), 60u);
        EXPECT_EQ(title.front()["elements"][0]["line"],
                  Json::array({20.0, 0.0, 20.5, c.reread ? 224.5 : 223.5}));
        EXPECT_EQ(title.back()["elements"][0]["line"], Json::array({79.0, 0.0, 79.5, 223.5}));
        EXPECT_EQ(DumpSegments(DumpDrawing(), 1).size(), 60u);
        // Reading and parsing the file counts a part of work for each segment at least.
        if (c.reread) EXPECT_GE(read, 60);
        else EXPECT_LT(read, 60);
    }
}
