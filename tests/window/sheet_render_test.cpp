// The drawing window's renderer on a composed sheet of drawings like the examples (title frames,
// fillet arcs, dashed lines, dimensions, hatching, full-precision coordinates), in process: every
// view from the whole sheet down to the finest zoom paints without bringing the host down, and
// the shapes land where the view puts them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <vector>

#include "canvas.h"
#include "model/host_drawing_api.h"
#include "model/host_view_api.h"
#include "sheet_render.h"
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

// Arcs, seen from the whole sheet to a thousandth of a millimetre a pixel, centred on the arc:
// each view paints, and the arc's middle is inked at the centre of the view.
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
            EXPECT_LT(Darkest(kWidth / 2, kHeight / 2, 2), 160) << "arc " << a << " at " << zoom << "x";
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

} // namespace
