// The demo's sessions (examples/*.vks), played through the host stand-in on copies of the example
// drawings: every drawing of a batch lands once, where the placement flow puts it, with its title
// block around its figure. What is expected is worked out from the script (batch order, points,
// typed spacings, orientation) and from the layout rules, and compared on paper, in millimetres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

using nlohmann::json;

// The example sheets: paper size in mm, and the paper class the automatic layout must give them.
// Sheets of no standard size (class 0) hang from their origin; all others are centred on it.
struct ExampleSheet {
    const char* file;
    int paperClass;
    double width, height;
};

const ExampleSheet kSheets[] = {
    {"bracket-a4.pls", 6, 210, 297},
    {"flange-a4.pls", 6, 210, 297},
    {"shaft-a4-lying.pls", 5, 297, 210},
    {"stair-a4-lying.pls", 5, 297, 210},
    {"cover-a3.pls", 4, 420, 297},
    {"floor-plan-a3.pls", 4, 420, 297},
    {"elevation-a3.pls", 4, 420, 297},
    {"tower-a3-upright.pls", 3, 297, 420}, // upright A3: only A4 is tried upright
    {"site-plan-a2.pls", 3, 594, 420},
    {"section-a1.pls", 2, 841, 594},
    {"estate-layout-a0.pls", 1, 1189, 841},
    {"sewer-profile-long.pls", 0, 1400, 297},
    {"lattice-mast-tall.pls", 0, 420, 1000},
};

const ExampleSheet& SheetOf(const std::string& file)
{
    for (const ExampleSheet& s : kSheets)
        if (file == s.file) return s;
    ADD_FAILURE() << file << " is not an example sheet";
    return kSheets[0];
}

struct Rect {
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    bool Empty() const { return x1 > x2; }
    void Add(double x, double y)
    {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    bool Contains(const Rect& r) const
    {
        const double e = 1e-6;
        return r.x1 >= x1 - e && r.x2 <= x2 + e && r.y1 >= y1 - e && r.y2 <= y2 + e;
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
}

Rect Centred(double cx, double cy, const ExampleSheet& s)
{
    return {cx - s.width / 2, cy - s.height / 2, cx + s.width / 2, cy + s.height / 2};
}

Rect Hanging(double left, double top, const ExampleSheet& s)
{
    return {left, top - s.height, left + s.width, top};
}

// --- the script ------------------------------------------------------------------------------

std::wstring SourceDir()
{
    const char* dir = std::getenv("TILOMER_SOURCE_DIR");
    std::wstring path = WideFromUtf8(dir ? dir : "");
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (!path.empty() && path[0] == L'\\') path = L"Z:" + path; // the Unix root under wine
    return path;
}

std::string ReadSource(const std::string& relative)
{
    std::wstring path = SourceDir() + L"\\" + WideFromUtf8(relative);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    std::string bytes = ReadBytes(path);
    if (bytes.empty()) ADD_FAILURE() << "cannot read " << relative;
    return bytes;
}

// The words of a script line up to its comment.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word && word[0] != '#') words.push_back(word);
    return words;
}

std::string FileName(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

struct Step {
    double x, y;    // a point clicked
    double spacing; // the spacing typed last before it, in the target's units
};

// What a session script does, as far as the expectations need it.
struct Script {
    std::string text;
    std::vector<std::string> batch; // file names, in the order they were added
    int orientation = 1;            // dialog dir
    int policy = 0;                 // dialog policy
    std::vector<Step> points;
    std::string dump;
};

Script ReadScript(const std::string& name)
{
    Script s;
    s.text = ReadSource("examples/" + name + ".vks");
    std::istringstream in(s.text);
    std::string line;
    double spacing = 20.0; // the flows' spacing before anything is typed
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "type ") == 0) {
            spacing = std::atof(line.c_str() + 5);
            continue;
        }
        std::vector<std::string> w = Words(line);
        if (w.size() >= 3 && w[0] == "dialog" && w[1] == "add")
            for (size_t i = 2; i < w.size(); ++i) s.batch.push_back(FileName(w[i]));
        if (w.size() == 3 && w[0] == "dialog" && w[1] == "dir") s.orientation = std::stoi(w[2]);
        if (w.size() == 3 && w[0] == "dialog" && w[1] == "policy") s.policy = std::stoi(w[2]);
        if (w.size() == 3 && w[0] == "point") s.points.push_back({std::stod(w[1]), std::stod(w[2]), spacing});
        if (w.size() == 2 && w[0] == "dump") s.dump = w[1];
    }
    return s;
}

// --- the composed drawing --------------------------------------------------------------------

// Where one batch drawing ended up, on paper: its title frame's geometry, its figure frame's
// geometry, and how many segments it brought.
struct Placed {
    Rect title, figure, all;
    int segments = 0;
};

bool OnArc(double cx, double cy, double a1, double a2, double x, double y)
{
    const double turn = 2 * 3.14159265358979323846;
    double a = std::atan2(y - cy, x - cx);
    double sweep = std::fmod(std::fmod(a2 - a1, turn) + turn, turn);
    double at = std::fmod(std::fmod(a - a1, turn) + turn, turn);
    return at <= sweep + 1e-9;
}

// Widens r by the lines, circles and arcs of a segment (texts and dimensions are left out: the
// sheet border is the outermost line of every example), as paper points p(x, y).
template <typename Paper>
void AddGeometry(const json& segment, Rect& r, Paper p)
{
    auto add = [&](double x, double y) {
        double px, py;
        p(x, y, px, py);
        r.Add(px, py);
    };
    for (const json& e : segment["elements"]) {
        if (e.contains("line")) {
            const json& v = e["line"];
            add(v[0], v[1]);
            add(v[2], v[3]);
        } else if (e.contains("circle")) {
            double cx = e["circle"][0], cy = e["circle"][1], rad = e["circle"][2];
            add(cx - rad, cy - rad);
            add(cx + rad, cy + rad);
        } else if (e.contains("arc")) {
            const json& v = e["arc"];
            double cx = v[0], cy = v[1], rad = v[6];
            double a1 = std::atan2(double(v[3]) - cy, double(v[2]) - cx);
            double a2 = std::atan2(double(v[5]) - cy, double(v[4]) - cx);
            add(v[2], v[3]);
            add(v[4], v[5]);
            const double quadrants[4][2] = {{rad, 0}, {0, rad}, {-rad, 0}, {0, -rad}};
            for (const auto& q : quadrants)
                if (OnArc(cx, cy, a1, a2, cx + q[0], cy + q[1])) add(cx + q[0], cy + q[1]);
        }
    }
}

std::map<std::string, Placed> PlacedDrawings(const json& dump, int& strays)
{
    std::map<std::string, Placed> placed;
    strays = 0;
    for (const json& frame : dump["frames"]) {
        int number = frame["frame"];
        double scale = number == 1 ? double(dump["scale"]) : double(dump["frameScale"]);
        double ox = frame["origin"][0], oy = frame["origin"][1];
        auto paper = [&](double x, double y, double& px, double& py) {
            px = (ox + x) * scale;
            py = (oy + y) * scale;
        };
        for (const json& segment : frame["segments"]) {
            if (segment.value("transient", false)) {
                ++strays; // previews are dropped when the command ends
                continue;
            }
            if (!segment.contains("source") || !segment["source"].is_string()) {
                ++strays;
                continue;
            }
            Placed& p = placed[FileName(segment["source"].get<std::string>())];
            ++p.segments;
            AddGeometry(segment, number == 1 ? p.figure : p.title, paper);
            AddGeometry(segment, p.all, paper);
        }
    }
    return placed;
}

json ExampleDrawing(const std::string& file)
{
    return json::parse(ReadSource("examples/drawings/" + file));
}

int SegmentCount(const json& drawing)
{
    int count = 0;
    for (const json& frame : drawing["frames"]) count += static_cast<int>(frame["segments"].size());
    return count;
}

// Plays the example session on fresh copies of the example drawings and reads its dump.
json PlayExample(HostCase& host, const Script& script)
{
    std::vector<std::string> files = {"sheet-1to1.pls", "sheet-1to100.pls"};
    for (const ExampleSheet& s : kSheets) files.push_back(s.file);
    for (const std::string& file : files)
        host.WriteText("drawings/" + file, ReadSource("examples/drawings/" + file));
    SessionResult run = host.Run(script.text);
    EXPECT_EQ(run.exitCode, 0) << run.Report();
    EXPECT_TRUE(run.Has(L"done")) << run.Report();
    EXPECT_TRUE(run.Starting(L"error: ").empty()) << run.Report();
    return host.ReadJson(script.dump);
}

// Every drawing of the batch is in the composed drawing once: as many segments as its file holds,
// and no segment of anything else.
void ExpectEachDrawingOnce(const Script& script, const std::map<std::string, Placed>& placed, int strays)
{
    EXPECT_EQ(strays, 0) << "segments that came from no drawing of the batch";
    EXPECT_EQ(placed.size(), script.batch.size());
    for (const std::string& file : script.batch) {
        auto it = placed.find(file);
        if (it == placed.end()) {
            ADD_FAILURE() << file << " is missing from the composed drawing";
            continue;
        }
        EXPECT_EQ(it->second.segments, SegmentCount(ExampleDrawing(file)))
            << file << " is not there exactly once";
    }
}

// The sheet of `file` is at `expected` (on paper, mm); `where` says why it belongs there.
::testing::AssertionResult SheetAt(const std::string& file, const Rect& actual, const Rect& expected,
                                   const std::string& where)
{
    const double e = 1e-6;
    if (std::fabs(actual.x1 - expected.x1) < e && std::fabs(actual.y1 - expected.y1) < e &&
        std::fabs(actual.x2 - expected.x2) < e && std::fabs(actual.y2 - expected.y2) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file << ": sheet at " << actual << ", expected "
                                         << expected << " (" << where << ")";
}

// --- automatic layout ------------------------------------------------------------------------

// Sheet sizes of paper classes 1 to 6 in mm, lying, with A4 upright as class 6.
const double kClassWidth[7] = {0, 1189, 841, 594, 420, 297, 210};
const double kClassHeight[7] = {0, 841, 594, 420, 297, 210, 297};
const int kBandOrder[7] = {6, 5, 4, 3, 2, 1, 0};

// Where the automatic layout puts each sheet, on paper: bands of paper classes stacked downwards
// (horizontal) or columns running to the right (vertical) from the start point, in the order
// A4 upright, A4 lying, A3, A2, A1, A0, no standard size. A cell's centre is the drawing's origin;
// a class 0 drawing's origin is the top-left corner of its slot. S is the target's scale: sheet
// sizes are divided by it, the gaps of 40 and 150 are not.
std::map<std::string, Rect> AutoLayout(const Script& script, double S)
{
    int count[7] = {};
    for (const std::string& file : script.batch) ++count[SheetOf(file).paperClass];
    bool horizontal = script.orientation != 0;
    double x0 = script.points.at(0).x, y0 = script.points.at(0).y;
    double start[7] = {}; // top of each band, or left edge of each column
    double run = horizontal ? y0 : x0;
    for (int c : kBandOrder) {
        start[c] = run;
        if (c == 0 || count[c] == 0) continue;
        run += horizontal ? -(kClassHeight[c] / S + 150) : kClassWidth[c] / S + 40;
    }
    std::map<std::string, Rect> sheets;
    int index[7] = {};
    double offset0 = 0.0;
    for (const std::string& file : script.batch) {
        const ExampleSheet& s = SheetOf(file);
        int c = s.paperClass;
        if (c == 0) {
            double x = horizontal ? x0 + offset0 : start[0];
            double y = horizontal ? start[0] : y0 - offset0;
            sheets[file] = Hanging(x * S, y * S, s);
            offset0 += (horizontal ? s.width : s.height) / S + 150;
            continue;
        }
        double w = kClassWidth[c] / S, h = kClassHeight[c] / S;
        int n = index[c]++;
        double x = horizontal ? x0 + n * (w + 40) + 0.5 * w : start[c] + 0.5 * w;
        double y = horizontal ? start[c] - 0.5 * h : y0 - n * (h + 150) - 0.5 * h;
        sheets[file] = Centred(x * S, y * S, s);
    }
    return sheets;
}

class AutomaticLayoutExample : public ::testing::TestWithParam<const char*> {};

TEST_P(AutomaticLayoutExample, EverySheetLandsInTheBandOfItsPaperSize)
{
    Script script = ReadScript(GetParam());
    ASSERT_EQ(script.batch.size(), std::size(kSheets));
    HostCase host;
    json dump = PlayExample(host, script);
    ASSERT_TRUE(dump.is_object()) << "no dump " << script.dump;

    int strays = 0;
    std::map<std::string, Placed> placed = PlacedDrawings(dump, strays);
    ExpectEachDrawingOnce(script, placed, strays);
    std::map<std::string, Rect> expected = AutoLayout(script, dump["scale"]);
    for (const std::string& file : script.batch) {
        const Placed& p = placed[file];
        EXPECT_TRUE(SheetAt(file, p.title, expected[file],
                            "paper class " + std::to_string(SheetOf(file).paperClass)));
        EXPECT_FALSE(p.figure.Empty()) << file;
        EXPECT_TRUE(p.title.Contains(p.figure))
            << file << ": figure " << p.figure << " outside its title block " << p.title;
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, AutomaticLayoutExample,
                         ::testing::Values("auto-fit-horizontal", "auto-fit-vertical",
                                           "auto-figure-horizontal", "auto-figure-vertical"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// --- placement by hand and in a line -----------------------------------------------------------

// Manual placement: each click puts the next drawing's origin, the centre of its sheet.
TEST(PlacementExamples, ManualClicksCentreEachSheetOnItsPoint)
{
    Script script = ReadScript("manual");
    ASSERT_EQ(script.points.size(), script.batch.size());
    HostCase host;
    json dump = PlayExample(host, script);
    ASSERT_TRUE(dump.is_object()) << "no dump " << script.dump;
    int strays = 0;
    std::map<std::string, Placed> placed = PlacedDrawings(dump, strays);
    ExpectEachDrawingOnce(script, placed, strays);
    double S = dump["scale"];
    for (size_t i = 0; i < script.batch.size(); ++i) {
        const std::string& file = script.batch[i];
        const Step& click = script.points[i];
        Rect expected = Centred(click.x * S, click.y * S, SheetOf(file));
        EXPECT_TRUE(SheetAt(file, placed[file].title, expected, "click " + std::to_string(i + 1)));
        EXPECT_TRUE(placed[file].title.Contains(placed[file].figure)) << file;
    }
}

// Under scale policy 2 a drawing's title block joins its figure and the drawing is set to scale 1:
// its sheet comes in at paper size / drawing scale, in the target's units.
double SheetUnits(const std::string& file, double paperMm)
{
    return paperMm / double(ExampleDrawing(file)["scale"]);
}

// Row placement: each sheet's lower-left corner lands the spacing typed last to the right of its
// click.
TEST(PlacementExamples, RowPutsEachSheetTheTypedSpacingRightOfItsClick)
{
    Script script = ReadScript("row");
    ASSERT_EQ(script.points.size(), script.batch.size());
    HostCase host;
    json dump = PlayExample(host, script);
    ASSERT_TRUE(dump.is_object()) << "no dump " << script.dump;
    int strays = 0;
    std::map<std::string, Placed> placed = PlacedDrawings(dump, strays);
    ExpectEachDrawingOnce(script, placed, strays);
    double S = dump["scale"];
    for (size_t i = 0; i < script.batch.size(); ++i) {
        const std::string& file = script.batch[i];
        const ExampleSheet& s = SheetOf(file);
        const Step& click = script.points[i];
        double left = click.x + click.spacing, bottom = click.y;
        double right = left + SheetUnits(file, s.width), top = bottom + SheetUnits(file, s.height);
        Rect expected{left * S, bottom * S, right * S, top * S};
        EXPECT_TRUE(SheetAt(file, placed[file].all, expected,
                            "click " + std::to_string(i + 1) + ", spacing " + std::to_string(click.spacing)));
    }
}

// Continuous placement: from the one start point, the sheets follow each other with the typed
// spacing before each, downwards (vertical) or to the right (horizontal).
TEST(PlacementExamples, ContinuousSetsTheSheetsInOneLineFromTheStartPoint)
{
    Script script = ReadScript("continuous");
    ASSERT_EQ(script.points.size(), 1u);
    HostCase host;
    json dump = PlayExample(host, script);
    ASSERT_TRUE(dump.is_object()) << "no dump " << script.dump;
    int strays = 0;
    std::map<std::string, Placed> placed = PlacedDrawings(dump, strays);
    ExpectEachDrawingOnce(script, placed, strays);
    double S = dump["scale"];
    const Step& start = script.points[0];
    double G = start.spacing, run = 0.0;
    for (const std::string& file : script.batch) {
        const ExampleSheet& s = SheetOf(file);
        double w = SheetUnits(file, s.width), h = SheetUnits(file, s.height);
        Rect units;
        if (script.orientation == 0) {
            double top = start.y - G - run;
            units = Rect{start.x, top - h, start.x + w, top};
            run += h + G;
        } else {
            double left = start.x + G + run;
            units = Rect{left, start.y, left + w, start.y + h};
            run += w + G;
        }
        Rect expected{units.x1 * S, units.y1 * S, units.x2 * S, units.y2 * S};
        EXPECT_TRUE(SheetAt(file, placed[file].all, expected, "spacing " + std::to_string(G)));
    }
}

} // namespace
