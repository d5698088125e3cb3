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
             ASSERT_EQ(VekSgmDeleteSegment(entry.segment), VEK_OK);
         }, 0, 0, 0, 0},
    };
    for (const Step& step : steps) {
        step.run();
        PaperBox changed = sheet_.Update();
        ASSERT_TRUE(changed.any) << step.what;
        if (step.x1 > step.x0) {
            EXPECT_LE(changed.x0, step.x0) << step.what;
            EXPECT_LE(changed.y0, step.y0) << step.what;
            EXPECT_GE(changed.x1, step.x1) << step.what;
            EXPECT_GE(changed.y1, step.y1) << step.what;
        }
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
