// The drawing window's renderer on a composed sheet of drawings like the examples (title frames,
// fillet arcs, dashed lines, dimensions, hatching, full-precision coordinates), in process: every
// view from the whole sheet down to the finest zoom paints without bringing the host down, and
// the shapes land where the view puts them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <functional>
#include <vector>

#include "canvas.h"
#include "model/host_drawing_api.h"
#include "model/host_view_api.h"
#include "sheet.h"
#include "support/drawing_fixture.h"
#include "view_transform.h"

using namespace testdrawing;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 900;

class SheetRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token_); }

    // Six drawings in two rows, the third and sixth at 1:2, opened in the host and read.
    void SetUp() override
    {
        Json sheet = EmptyDrawing();
        for (int i = 0; i < 6; ++i) AddSheetLikeContent(sheet, i, (i % 3) * 450.0, -(i / 3) * 320.0, 3000);
        OpenDrawing(folder_.File(L"sheet.pls"), sheet);
        sheet_.Read(&VekHostWalkDrawing, false);
        canvas_.Resize(kWidth, kHeight);
        view_.width = kWidth;
        view_.height = kHeight;
        view_.Fit(sheet_.Extent());
        fit_ = view_.pixelsPerMm;
    }
    void TearDown() override { VekHostNewDrawing(); }

    void Paint()
    {
        canvas_.Fill(0xffffff);
        sheet_.Draw(canvas_, view_, view_.Visible());
    }
    // Darkest channel of the pixels within `reach` of (x, y): 255 where nothing is drawn.
    int Darkest(int x, int y, int reach = 1)
    {
        int darkest = 255;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                COLORREF c = GetPixel(canvas_.Dc(), x + dx, y + dy);
                if (c == CLR_INVALID) continue;
                darkest = std::min({darkest, static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                                    static_cast<int>(GetBValue(c))});
            }
        return darkest;
    }

    static ULONG_PTR token_;
    TestFolder folder_;
    Sheet sheet_;
    Canvas canvas_;
    ViewTransform view_;
    double fit_ = 1.0;
};

ULONG_PTR SheetRender::token_ = 0;

struct ArcSpot {
    double x, y; // the middle of the arc on paper
};

std::vector<ArcSpot> Arcs()
{
    std::vector<ArcSpot> arcs;
    VekHostWalkDrawing(
        [](const VekViewItem* item, void* context) {
            if (item->kind != VEK_VIEW_ARC) return;
            const double* p = item->p;
            double a0 = std::atan2(p[3] - p[1], p[2] - p[0]), a1 = std::atan2(p[5] - p[1], p[4] - p[0]);
            if (a1 <= a0) a1 += 2 * 3.14159265358979323846;
            double mid = (a0 + a1) / 2;
            static_cast<std::vector<ArcSpot>*>(context)->push_back(
                {p[0] + p[6] * std::cos(mid), p[1] + p[6] * std::sin(mid)});
        },
        &arcs);
    return arcs;
}

// Arcs, seen from the whole sheet to a hundred-thousandth of a millimetre a pixel, centred on
// the arc: each view paints, and the arc's middle is inked at the centre of the view (lightly
// where the view is far out and small shapes show as the density of their ink).
TEST_F(SheetRender, ArcsAtEveryZoomAreDrawnWhereTheyLie)
{
    std::vector<ArcSpot> arcs = Arcs();
    ASSERT_GT(arcs.size(), 100u);
    for (size_t a = 0; a < arcs.size(); a += arcs.size() / 12) {
        for (double zoom = 1.0; fit_ * zoom <= 1e5; zoom *= 1.7) {
            view_.pixelsPerMm = fit_ * zoom;
            view_.centreX = arcs[a].x;
            view_.centreY = arcs[a].y;
            Paint();
            EXPECT_LT(Darkest(kWidth / 2, kHeight / 2, 2), 230) << "arc " << a << " at " << zoom << "x";
        }
    }
}

// The pixels of the canvas, top row first.
std::vector<uint32_t> Pixels(const Canvas& canvas)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(canvas.Dc(), OBJ_BITMAP));
    GetDIBits(canvas.Dc(), bitmap, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

// The drawing read in threads, a share of its segments each, paints the pixels of the drawing
// read in one walk, from the whole sheet (where the density of the ink shows) to deep in.
TEST_F(SheetRender, ReadInThreadsPaintsAsReadInOneWalk)
{
    Sheet threaded;
    threaded.ReadDrawing();
    ASSERT_EQ(threaded.ShapeCount(), sheet_.ShapeCount());
    const PaperBox& e = sheet_.Extent();
    const PaperBox& t = threaded.Extent();
    EXPECT_TRUE(e.x0 == t.x0 && e.y0 == t.y0 && e.x1 == t.x1 && e.y1 == t.y1);
    Canvas other;
    other.Resize(kWidth, kHeight);
    for (double zoom : {1.0, 3.0, 12.0, 60.0}) {
        view_.pixelsPerMm = fit_ * zoom;
        view_.centreX = e.x0 + (e.x1 - e.x0) * 0.37;
        view_.centreY = e.y0 + (e.y1 - e.y0) * 0.61;
        Paint();
        other.Fill(0xffffff);
        threaded.Draw(other, view_, view_.Visible());
        EXPECT_TRUE(Pixels(canvas_) == Pixels(other)) << "at " << zoom << "x the fit view";
    }
}

// A sweep of zooms and centres over the whole sheet, the paper edges and beyond: nothing
// brings the process down and every view of the sheet shows ink.
TEST_F(SheetRender, SweepOfZoomsAndCentresPaints)
{
    const PaperBox& e = sheet_.Extent();
    for (double zoom = 1.0; fit_ * zoom <= 1e5; zoom *= 2.3) {
        view_.pixelsPerMm = fit_ * zoom;
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 4; ++j) {
                view_.centreX = e.x0 + (e.x1 - e.x0) * (i / 6.0 * 1.2 - 0.1);
                view_.centreY = e.y0 + (e.y1 - e.y0) * (j / 4.0 * 1.2 - 0.1);
                Paint();
            }
    }
    view_.Fit(e);
    Paint();
    int inked = 0;
    for (int y = 0; y < kHeight; y += 4)
        for (int x = 0; x < kWidth; x += 4) inked += Darkest(x, y, 0) < 200;
    EXPECT_GT(inked, 500);
}

// The 8 x 8 pixel blocks where the pictures of two sheets at the view differ clearly in ink (the
// order of anti-aliased blending, and the cells of far views, may differ a little).
int Differences(const Sheet& a, const Sheet& b, const ViewTransform& view)
{
    Canvas one, two;
    one.Resize(view.width, view.height);
    two.Resize(view.width, view.height);
    a.Draw(one, view, view.Visible());
    b.Draw(two, view, view.Visible());
    int differences = 0;
    for (int by = 0; by + 8 <= view.height; by += 8)
        for (int bx = 0; bx + 8 <= view.width; bx += 8) {
            int ink = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x)
                    ink += GetGValue(GetPixel(two.Dc(), x, y)) - GetGValue(GetPixel(one.Dc(), x, y));
            differences += std::abs(ink) > 64 * 24;
        }
    return differences;
}

// What a command does to the drawing (a drawing inserted, moved, a segment deleted) reaches the
// view through its changes alone: afterwards it shows what a fresh read shows, at the fit view and
// zoomed in, and the paper it reports as changed covers the old and the new places.
TEST_F(SheetRender, FollowsWhatCommandsChange)
{
    const std::wstring part = folder_.File(L"part.pls");
    WriteDrawing(part, SheetLikeDrawing(4, 1500));
    VekHostWalkChanges(nullptr, nullptr, nullptr);
    struct Step {
        const char* what;
        std::function<void()> run;
        double x0, y0, x1, y1; // paper that must be reported changed
    };
    // The paper of the segment the delete takes away, from the host's walk before it goes.
    PaperBox deleted;
    const Step steps[] = {
        {"insert", [&] { ASSERT_EQ(VekFilInsertCadDrawing2(part.c_str(), {1400, 10}, 0.0, 3, 0), VEK_OK); },
         1430, 90, 1790, 270},
        {"move", [&] { ASSERT_EQ(VekSgmEditSegment2(3, {0, 0}, {-450, -320}, 0.0, 1.0, 0, 4), VEK_OK); },
         980, -230, 1790, 270},
        {"delete", [&] {
             int handle = VekIddOpenApIdData(4, 0);
             VekIdEntry entry;
             ASSERT_EQ(VekIddGetHeadApIdData(handle, &entry), 0);
             VekIddCloseApIdData(handle);
             struct Find {
                 int segment;
                 PaperBox* box;
             } find{entry.segment, &deleted};
             VekHostWalkDrawing(
                 [](const VekViewItem* item, void* context) {
                     auto* f = static_cast<Find*>(context);
                     if (item->segment != f->segment) return;
                     // Points the shape passes through: ends, a circle's extremes, text anchors.
                     const double* p = item->p;
                     switch (item->kind) {
                     case VEK_VIEW_LINE: f->box->Add(p[0], p[1]); f->box->Add(p[2], p[3]); break;
                     case VEK_VIEW_CIRCLE: f->box->Add(p[0] - p[2], p[1] - p[2]); f->box->Add(p[0] + p[2], p[1] + p[2]); break;
                     case VEK_VIEW_ARC: f->box->Add(p[2], p[3]); f->box->Add(p[4], p[5]); break;
                     case VEK_VIEW_DIMENSION:
                         for (int i = 0; i < item->pointCount && i < 3; ++i) f->box->Add(p[2 * i], p[2 * i + 1]);
                         break;
                     default: f->box->Add(p[0], p[1]); break;
                     }
                 },
                 &find);
             ASSERT_EQ(VekSgmDeleteSegment(entry.segment), VEK_OK);
         }, 0, 0, 0, 0},
    };
    for (const Step& step : steps) {
        step.run();
        PaperBox changed = sheet_.Update();
        ASSERT_TRUE(changed.any) << step.what;
        PaperBox must = deleted;
        if (step.x1 > step.x0) must = PaperBox{step.x0, step.y0, step.x1, step.y1, true};
        ASSERT_TRUE(must.any) << step.what;
        EXPECT_LE(changed.x0, must.x0) << step.what;
        EXPECT_LE(changed.y0, must.y0) << step.what;
        EXPECT_GE(changed.x1, must.x1) << step.what;
        EXPECT_GE(changed.y1, must.y1) << step.what;
        Sheet fresh;
        fresh.Read(&VekHostWalkDrawing, false);
        EXPECT_EQ(sheet_.ShapeCount(), fresh.ShapeCount()) << step.what;
        // A drawing left behind or missing differs in far more blocks than a third of its own.
        ViewTransform view = view_;
        view.Fit(fresh.Extent());
        auto third = [&] { return static_cast<int>(420 * view.pixelsPerMm / 8 * 297 * view.pixelsPerMm / 8 / 3); };
        EXPECT_LT(Differences(sheet_, fresh, view), third()) << step.what << " at the fit view";
        view.pixelsPerMm *= 6;
        view.centreX = 1200;
        view.centreY = 0;
        EXPECT_LT(Differences(sheet_, fresh, view), 20) << step.what << " zoomed in";
    }
    EXPECT_FALSE(sheet_.Update().any) << "nothing changed since";
}

} // namespace

// --- partial repaints -------------------------------------------------------------------------

// The window's own drawing of a small sheet of every kind of stroke, at a view of its own.
class Repaint : public SheetRender {
protected:
    void SetUp() override {}

    // Opens the drawing and reads it.
    void Show(const Json& drawing)
    {
        OpenDrawing(folder_.File(L"strokes.pls"), drawing);
        sheet_.Read(&VekHostWalkDrawing, false);
    }

    // The paper of the screen rectangle, a pixel more on every side, as the window asks for it.
    static PaperBox PaperOf(const ViewTransform& view, RECT r)
    {
        PaperBox clip;
        clip.Add(view.PaperX(r.left - 1), view.PaperY(r.top - 1));
        clip.Add(view.PaperX(r.right + 1), view.PaperY(r.bottom + 1));
        return clip;
    }
    void PaintArea(Canvas& canvas, const ViewTransform& view, RECT r) const
    {
        canvas.SetClip(r);
        canvas.FillRect(r.left, r.top, r.right, r.bottom, 0xffffff);
        sheet_.Draw(canvas, view, PaperOf(view, r));
        canvas.Graphics().Flush(Gdiplus::FlushIntentionSync);
        canvas.ClearClip();
    }
    // Pans as the window does: the picture moved, the strips that came into view painted.
    void PanBy(Canvas& canvas, ViewTransform& view, int dx, int dy) const
    {
        view.Pan(dx, dy);
        canvas.Scroll(dx, dy);
        if (dx != 0)
            PaintArea(canvas, view, dx > 0 ? RECT{0, 0, dx, view.height} : RECT{view.width + dx, 0, view.width, view.height});
        if (dy != 0)
            PaintArea(canvas, view, dy > 0 ? RECT{0, 0, view.width, dy} : RECT{0, view.height + dy, view.width, view.height});
    }
    static std::vector<uint32_t> Pixels(const Canvas& canvas, int width, int height)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        GdiFlush();
        GetDIBits(canvas.Dc(), static_cast<HBITMAP>(GetCurrentObject(canvas.Dc(), OBJ_BITMAP)), 0, height,
                  pixels.data(), &info, DIB_RGB_COLORS);
        return pixels;
    }
    // Pixels of the two pictures whose colours differ by more than `levels` in a channel.
    static int Mismatches(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int levels)
    {
        int mismatches = 0;
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff)) >
                    levels) {
                    ++mismatches;
                    break;
                }
        return mismatches;
    }
};

// Every kind of stroke the window draws, figure lines wide and dimensions thin, solid, dashed
// and dash-dotted, and texts.
Json Strokes()
{
    Json d = EmptyDrawing();
    auto styled = [](Json element, int style) {
        element["style"] = style;
        return element;
    };
    AddSegment(d, 1, 0, Json::array({Line(0, 0, 120, 0), Line(0, 0, 0, 80), Line(0, 0, 120, 80.3),
                                     styled(Line(0, 10, 120, 14), 2), styled(Line(0, 20, 120, 26), 5),
                                     styled(Line(60, -10, 61, 90), 2)}));
    AddSegment(d, 1, 0, Json::array({Circle(30, 50, 12.5), styled(Circle(90, 50, 9.2), 5),
                                     Arc(60, 40, 90, 40, 60, 70, 30), styled(Arc(60, 40, 30, 40, 60, 10, 30), 2),
                                     Json{{"polyline", Json::array({Json::array({5, 70}), Json::array({20, 75}),
                                                                    Json::array({35, 68}), Json::array({50, 78})})}},
                                     styled(Json{{"polyline", Json::array({Json::array({70, 70}), Json::array({85, 78}),
                                                                           Json::array({100, 66})})}}, 2)}));
    AddSegment(d, 1, 1, Json::array({Dimension(16, {0.0, 0.0}, {120.0, 0.0}, {60.0, -8.0})}));
    AddSegment(d, 1, 2, Json::array({Comment("Strokes 1:1", 8, 30, 3.5), Comment("큰 글자", 70, 4, 6.0)}));
    return d;
}

// A picture moved by pans in several steps, with only the strips that came into view painted,
// equals a full repaint at the end, at zooms from the fit view to 1,000 px/mm, on every kind of
// stroke: no stroke is cut where it reaches into a strip from outside it. Anti-aliasing may
// round a level apart; a stroke cut short differs by far more.
TEST_F(Repaint, PansEqualAFullRepaint)
{
    Show(Strokes());
    constexpr int kW = 400, kH = 300;
    const int steps[][2] = {{3, 0}, {0, -3}, {7, 5}, {-11, 4}, {3, 3}, {-40, -30}, {2, -1}, {25, 0}};
    // Views on the spots where partial repaints go wrong: a wide line, an arc's outer edge, a
    // circle's edge, a dashed line, a text, a corner where lines meet.
    const double spots[][2] = {{60, 40}, {60, 70.2}, {17.5, 50}, {60, 12}, {12, 31}, {0, 0}, {78, 7}};
    ViewTransform view;
    view.width = kW;
    view.height = kH;
    view.Fit(sheet_.Extent());
    const double fit = view.pixelsPerMm;
    for (double k : {fit, 13.0, 32.0, 193.0, 530.0, 1000.0}) {
        for (const auto& spot : spots) {
            view.pixelsPerMm = k;
            view.centreX = spot[0];
            view.centreY = spot[1];
            Canvas panned, full;
            panned.Resize(kW, kH);
            full.Resize(kW, kH);
            PaintArea(panned, view, RECT{0, 0, kW, kH});
            for (const auto& step : steps) PanBy(panned, view, step[0], step[1]);
            PaintArea(full, view, RECT{0, 0, kW, kH});
            std::vector<uint32_t> a = Pixels(panned, kW, kH), b = Pixels(full, kW, kH);
            EXPECT_EQ(Mismatches(a, b, 2), 0) << k << " px/mm at (" << spot[0] << ", " << spot[1] << ")";
        }
    }
}

// Far out on a big sheet every shape is drawn on its true place: a circle and a line 460 m from
// the origin, at 1,000 px/mm, have the middle of their strokes within half a pixel of where
// their centrelines lie.
TEST_F(Repaint, FarOutShapesLieOnTheirCentrelines)
{
    const double cx = 459250.37, cy = 312.61, r = 7.5, lineY = 298.3;
    Json d = EmptyDrawing();
    AddSegment(d, 1, 0, Json::array({Circle(cx, cy, r), Line(cx - 40, lineY, cx + 40, lineY)}));
    Show(d);
    constexpr int kW = 800, kH = 800;
    ViewTransform view;
    view.width = kW;
    view.height = kH;
    view.pixelsPerMm = 1000.0;
    // The middle of the ink along a row (or a column) through the centre of the view, in pixels
    // from the view's centre.
    auto middle = [&](bool row) {
        Canvas canvas;
        canvas.Resize(kW, kH);
        PaintArea(canvas, view, RECT{0, 0, kW, kH});
        std::vector<uint32_t> pixels = Pixels(canvas, kW, kH);
        double ink = 0.0, at = 0.0;
        for (int i = 0; i < (row ? kW : kH); ++i) {
            uint32_t p = row ? pixels[static_cast<size_t>(kH / 2) * kW + i] : pixels[static_cast<size_t>(i) * kW + kW / 2];
            double dark = 255.0 - (p & 0xff);
            ink += dark;
            at += dark * (i + 0.5);
        }
        EXPECT_GT(ink, 255.0 * 100) << "the stroke is in the view";
        return at / std::max(ink, 1.0) - (row ? kW : kH) / 2.0;
    };
    const struct {
        const char* what;
        double x, y;
        bool row;
    } spots[] = {{"circle's right", cx + r, cy, true}, {"circle's top", cx, cy + r, false},
                 {"circle's left", cx - r, cy, true}, {"line", cx + 13.3, lineY, false}};
    for (const auto& spot : spots) {
        // A little off the pixels' edges, where wide strokes round either way.
        view.centreX = spot.x + 0.3 / view.pixelsPerMm;
        view.centreY = spot.y - 0.3 / view.pixelsPerMm;
        double expected = spot.row ? view.ScreenX(spot.x) - kW / 2.0 : view.ScreenY(spot.y) - kH / 2.0;
        EXPECT_NEAR(middle(spot.row), expected, 0.5) << spot.what;
    }
}
