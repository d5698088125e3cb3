/*
 * Builds drawings as JSON, saves them, lets the host open them and reads the host's dump back for
 * checking. The element builders feed AddSegment, which puts their elements into a frame of a
 * drawing made by EmptyDrawing; WriteDrawing and OpenDrawing hand the result to the host.
 * DumpDrawing returns the open drawing in the same frames-and-segments form, so the segment
 * filters and the paper extents can be applied to it. File and host errors are recorded as test
 * failures and the caller carries on. TestFolder gives a test a folder that is removed when the
 * object goes.
 */
#include "support/drawing_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cwctype>

#include "model/host_drawing_api.h"

namespace testdrawing {
namespace {

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, n);
    // GetTempPathW ends its result with a backslash. Callers add their own, so it is trimmed here;
    // if the call fails, n is 0 and the result is empty.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

// Turns a test name into one usable as a folder name: "Suite/Case.1" becomes "Suite_Case_1". The
// cast to unsigned char is needed because isalnum is undefined for negative char values.
std::wstring SafeName(const std::string& name)
{
    std::wstring safe;
    for (char c : name)
        safe += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<wchar_t>(c) : L'_';
    return safe;
}

// For comparing paths, not for opening them: "C:/Tmp/A.pls" and "c:\tmp\a.pls" get the same form.
// Relative parts and short names are not resolved.
std::wstring SamePathForm(const std::wstring& path)
{
    std::wstring form = path;
    for (wchar_t& c : form)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return form;
}

// Starting from Json::array() makes the result an array even for an empty list, where a default
// Json would be null.
Json NumberList(std::initializer_list<double> values)
{
    Json list = Json::array();
    for (double v : values)
        list.push_back(v);
    return list;
}

} // namespace

TestFolder::TestFolder()
{
    // Counts the folders made in this process, so two TestFolder objects in one test get different
    // names.
    static int made = 0;
    std::wstring name = L"tilomer-test";
    // There is no current test while code runs outside one, for example in a static object; the
    // name then has just the process id and the counter.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += L"-" + SafeName(test->test_suite_name()) + L"-" + SafeName(test->name());
    name += L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    path_ = TempFolder() + L"\\" + name;
    DeleteTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr))
        ADD_FAILURE() << "cannot create the test folder " << Utf8FromWide(path_);
}

TestFolder::~TestFolder()
{
    DeleteTree(path_);
}

std::wstring TestFolder::File(const std::wstring& name) const
{
    return path_ + L"\\" + name;
}

// Both frames are there from the start, at origin (0, 0) and without segments. The extents below
// multiply frame 1 by scale and frame 2 by frameScale.
Json EmptyDrawing(double scale, double frameScale)
{
    return Json{{"format", "vek-drawing"},
                {"version", 3},
                {"scale", scale},
                {"frameScale", frameScale},
                {"frames",
                 Json::array({Json{{"frame", 1}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}},
                              Json{{"frame", 2}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}}})}};
}

Json& FrameOf(Json& drawing, int frame)
{
    for (Json& f : drawing["frames"])
        if (f.value("frame", 0) == frame)
            return f;
    // A frame that is not found is added, so callers can fill other frame numbers without
    // preparing them. The push_back may move the array's storage, so references to frames obtained
    // earlier must not be used after it.
    drawing["frames"].push_back(Json{{"frame", frame}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}});
    return drawing["frames"].back();
}

// Element coordinates are relative to the origin and stay as they are, so the frame's content
// shifts on paper: with origin (7, 7) and scale 1 a rectangle from 0 to 100 lies at 7 to 107.
void SetOrigin(Json& drawing, int frame, double x, double y)
{
    FrameOf(drawing, frame)["origin"] = NumberList({x, y});
}

Json& AddSegment(Json& drawing, int frame, int type, Json elements, Json attributes)
{
    Json segment = Json{{"type", type}, {"elements", std::move(elements)}};
    // Without attributes the key is left out altogether rather than written as null or empty.
    if (!attributes.empty())
        segment["attributes"] = std::move(attributes);
    Json& segments = FrameOf(drawing, frame)["segments"];
    segments.push_back(std::move(segment));
    // The reference is good until the next segment goes into the same frame, as that may move the
    // array's storage.
    return segments.back();
}

Json Line(double x1, double y1, double x2, double y2)
{
    return Json{{"line", NumberList({x1, y1, x2, y2})}};
}

Json Circle(double cx, double cy, double r)
{
    return Json{{"circle", NumberList({cx, cy, r})}};
}

Json Arc(double cx, double cy, double x1, double y1, double x2, double y2, double r)
{
    return Json{{"arc", NumberList({cx, cy, x1, y1, x2, y2, r})}};
}

Json PointElement(double x, double y)
{
    return Json{{"point", NumberList({x, y})}};
}

// Two opposite corners in either order will do for the extents, which take the minimum and maximum
// of both.
Json Rectangle(double x1, double y1, double x2, double y2)
{
    return Json{{"rectangle", NumberList({x1, y1, x2, y2})}};
}

// The points are stored in the order a, b, at, and a call such as {0, 0} becomes a two-number JSON
// array. Character size and arrows are fixed; tests of rescaling start from the 2.5 set here.
Json Dimension(int kind, Json a, Json b, Json at, int mode, double measure)
{
    return Json{{"dimension",
                 Json{{"kind", kind},
                      {"measure", measure},
                      {"mode", mode},
                      {"charSize", NumberList({2.5, 2.5, 1.0})},
                      {"arrows", Json::array({NumberList({3.0, 1.0}), NumberList({3.0, 1.0})})},
                      {"points", Json::array({std::move(a), std::move(b), std::move(at)})}}}};
}

// The height fills the first two character sizes and step the fourth; the text must be UTF-8, or
// dump in WriteDrawing throws.
Json Comment(const std::string& text, double x, double y, double height, double step)
{
    return Json{{"comment",
                 Json{{"kind", 33},
                      {"text", text},
                      {"at", NumberList({x, y})},
                      {"angle", 0.0},
                      {"placement", 0},
                      {"charSize", NumberList({height, height, 0.0, step})}}}};
}

// Adds a fixed amount of content to whatever d holds. Frame 1 gets 25 segments of 100 elements, 20
// comments and 20 dimensions; frame 2 gets 5 segments of 100 lines and 5 comments. With one
// segment for each comment and dimension, that is 65 and 10 segments.
void AddBenchmarkContent(Json& d)
{
    for (int s = 0; s < 25; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) {
            double x = s * 10.0 + k;
            // k = 0, 10, ..., 90 give 10 circles and the other values 90 lines. Neighbouring
            // segments are shifted by 10 and so overlap.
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
}

void WriteDrawing(const std::wstring& path, const Json& drawing)
{
    std::string text = drawing.dump(2);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write " << Utf8FromWide(path);
        return;
    }
    DWORD written = 0;
    // A short write counts as a failure too, since a cut-off drawing would otherwise show up later
    // as a puzzling host error.
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        ADD_FAILURE() << "cannot write " << Utf8FromWide(path);
    // The handle was opened without sharing, so it has to be closed before the host can open the
    // drawing.
    CloseHandle(file);
}

void OpenDrawing(const std::wstring& path)
{
    // The host functions used here return 0 for success.
    if (VekHostOpenDrawing(path.c_str()) != 0)
        ADD_FAILURE() << "the host cannot open " << Utf8FromWide(path);
}

void OpenDrawing(const std::wstring& path, const Json& drawing)
{
    WriteDrawing(path, drawing);
    OpenDrawing(path);
}

Json DumpDrawing()
{
    // One name per process is enough, as the file is deleted again before this function returns.
    std::wstring path = TempFolder() + L"\\tilomer-dump-" + std::to_wstring(GetCurrentProcessId()) +
                        L".json";
    if (VekHostDumpDrawing(path.c_str()) != 0) {
        ADD_FAILURE() << "the host cannot dump the open drawing";
        return Json();
    }
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[65536];
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with got at 0, so both conditions are needed.
        // If the file could not be opened, text stays empty and is reported below as not JSON.
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
    }
    DeleteFileW(path.c_str());
    // With exceptions switched off, bad text gives a discarded value. It is replaced by null, for
    // which DumpSegments returns an empty list.
    Json dump = Json::parse(text, nullptr, false);
    if (dump.is_discarded()) {
        ADD_FAILURE() << "the dump is not JSON";
        return Json();
    }
    return dump;
}

// Frame 0 stands for all frames. The segments are copies with their frame number added, so a
// caller can change them or move from them without touching the dump.
std::vector<Json> DumpSegments(const Json& dump, int frame)
{
    std::vector<Json> segments;
    if (!dump.contains("frames"))
        return segments;
    for (const Json& f : dump["frames"]) {
        int number = f.value("frame", 0);
        if (frame != 0 && number != frame)
            continue;
        for (Json s : f["segments"]) {
            s["frame"] = number;
            segments.push_back(std::move(s));
        }
    }
    return segments;
}

// An empty source selects segments whose source is absent or null. Otherwise the whole path must
// match, whatever its case and slashes.
std::vector<Json> SegmentsFromSource(const Json& dump, const std::wstring& source, int frame)
{
    std::vector<Json> found;
    for (Json& s : DumpSegments(dump, frame)) {
        bool match = source.empty()
                         ? !s.contains("source") || s["source"].is_null()
                         : s.contains("source") && s["source"].is_string() &&
                               SamePathForm(WideFromUtf8(s["source"].get<std::string>())) ==
                                   SamePathForm(source);
        if (match)
            found.push_back(std::move(s));
    }
    return found;
}

std::vector<Json> SegmentsOfType(const Json& dump, int type, int frame)
{
    std::vector<Json> found;
    for (Json& s : DumpSegments(dump, frame))
        if (s.value("type", -1) == type)
            found.push_back(std::move(s));
    return found;
}

namespace {

// Own means segments without a source string, FromFile those whose source ends with a given text.
enum class Which { All, FromFile, Own };

// Measures in paper units: (origin + coordinate) * scale. With origin x 40, a rectangle from 0 to
// 120 and scale 0.5, x runs from 20 to 80.
PaperExtent FrameExtent(const Json& drawing, int frame, Which which, const std::string& pathEnd = "")
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    // Starts inside out so that the first point sets all four sides. When nothing is counted it is
    // returned like this, with xmin above xmax.
    PaperExtent box = {kLargest, kLargest, -kLargest, -kLargest};
    const double scale = frame == 1 ? drawing["scale"].get<double>() : drawing["frameScale"].get<double>();
    for (const Json& f : drawing["frames"]) {
        if (f["frame"] != frame || !f.contains("segments")) continue;
        const double ox = f["origin"][0].get<double>();
        const double oy = f["origin"][1].get<double>();
        for (const Json& s : f["segments"]) {
            const bool inserted = s.contains("source") && s["source"].is_string();
            const std::string from = inserted ? s["source"].get<std::string>() : "";
            // The size test must come before compare, because the unsigned subtraction would wrap
            // for a source shorter than pathEnd. Unlike SegmentsFromSource, this match respects
            // case and slashes.
            const bool wanted = which == Which::All ||
                                (which == Which::Own && !inserted) ||
                                (which == Which::FromFile && inserted && from.size() >= pathEnd.size() &&
                                 from.compare(from.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0);
            if (!wanted) continue;
            for (const Json& e : s["elements"]) {
                // Lines and rectangles count, both being two points of four numbers; circles,
                // arcs, points, comments and dimensions do not widen the box.
                const Json* g = e.contains("line") ? &e["line"] : e.contains("rectangle") ? &e["rectangle"] : nullptr;
                if (!g) continue;
                for (int k = 0; k < 4; k += 2) {
                    const double x = (ox + (*g)[k].get<double>()) * scale;
                    const double y = (oy + (*g)[k + 1].get<double>()) * scale;
                    box = PaperExtent{std::min(box.xmin, x), std::min(box.ymin, y), std::max(box.xmax, x),
                                      std::max(box.ymax, y)};
                }
            }
        }
    }
    return box;
}

} // namespace

PaperExtent PaperExtentOf(const Json& drawing, int frame) { return FrameExtent(drawing, frame, Which::All); }

// An empty pathEnd matches the segments of every inserted drawing.
PaperExtent PaperExtentFrom(const Json& drawing, int frame, const std::string& pathEnd)
{
    return FrameExtent(drawing, frame, Which::FromFile, pathEnd);
}

PaperExtent OwnPaperExtent(const Json& drawing, int frame) { return FrameExtent(drawing, frame, Which::Own); }

// Two extents in which nothing was counted hold the same values and compare as equal.
void ExpectNearBox(const PaperExtent& a, const PaperExtent& b, const std::string& what, double tolerance)
{
    EXPECT_NEAR(a.xmin, b.xmin, tolerance) << what;
    EXPECT_NEAR(a.ymin, b.ymin, tolerance) << what;
    EXPECT_NEAR(a.xmax, b.xmax, tolerance) << what;
    EXPECT_NEAR(a.ymax, b.ymax, tolerance) << what;
}

} // namespace testdrawing
