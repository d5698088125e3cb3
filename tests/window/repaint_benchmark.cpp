// Benchmark: the drawing window's repaints on the composed sheet of a batch of 999 drawings of
// about 3000 primitives each (about 3 million), in process with the emulated host. Prints the
// time to read the sheet, a full repaint at the fit view and zoomed in, and a mouse motion with a
// preview: the preview read again and only its area repainted above the drawing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "canvas.h"
#include "host/VekLib.h"
#include "model/host_drawing_api.h"
#include "model/host_view_api.h"
#include "sheet_render.h"
#include "support/drawing_fixture.h"
#include "view_transform.h"

using namespace testdrawing;

namespace {

constexpr int kBatch = 999;
constexpr int kColumns = 37;
constexpr double kCellWidth = 450.0;
constexpr double kCellHeight = 320.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 900;

class Clock {
public:
    Clock() { QueryPerformanceFrequency(&frequency_); }
    double Ms() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_;
};

// About 3000 primitives: a frame and a title block, lines and circles in segments of 100,
// comments and dimensions.
Json GeneratedDrawing()
{
    Json d = EmptyDrawing(1.0, 1.0);
    AddSegment(d, 1, 0, Json::array({Rectangle(0, 0, 420, 297), Rectangle(10, 10, 410, 287)}));
    for (int s = 0; s < 29; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) {
            double x = 20.0 + s * 12.0 + (k % 10);
            double y = 60.0 + (k / 10) * 20.0;
            elements.push_back(k % 10 == 0 ? Circle(x, y, 3.0) : Line(x, y, x + 8, y + 15));
        }
        AddSegment(d, 1, 0, elements);
    }
    for (int c = 0; c < 20; ++c) {
        AddSegment(d, 1, 2, Json::array({Comment("주석 note " + std::to_string(c), 20 + c * 18.0, 30.0)}));
        AddSegment(d, 1, 1, Json::array({Dimension(16, {20 + c * 18.0, 40.0}, {30 + c * 18.0, 40.0},
                                                   {25 + c * 18.0, 45.0})}));
    }
    return d;
}

void Report(const char* what, double ms)
{
    std::printf("  %-52s %9.2f ms\n", what, ms);
}

// The preview of the manual placement: two boxes at (x, y), drawn as transient lines.
void DrawPreview(double x, double y)
{
    const double boxes[2][4] = {{0, 0, 420, 297}, {230, 0, 420, 50}};
    for (const auto& b : boxes) {
        const double corners[5][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}, {b[0], b[1]}};
        for (int i = 0; i < 4; ++i) {
            int segment = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
            VekPrimitive line = {};
            line.type = VEK_PRIMITIVE_LINE;
            line.d[0] = x + corners[i][0];
            line.d[1] = y + corners[i][1];
            line.d[2] = x + corners[i + 1][0];
            line.d[3] = y + corners[i + 1][1];
            VekFigCreateFigure(segment, &line);
        }
    }
}

RECT ScreenRect(const ViewTransform& view, const PaperBox& b)
{
    RECT r = {static_cast<LONG>(view.ScreenX(b.x0)) - 4, static_cast<LONG>(view.ScreenY(b.y1)) - 4,
              static_cast<LONG>(view.ScreenX(b.x1)) + 5, static_cast<LONG>(view.ScreenY(b.y0)) + 5};
    return r;
}

} // namespace

int wmain()
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    Clock clock;
    {
        TestFolder folder;
        std::wstring source = folder.File(L"d.pls");
        WriteDrawing(source, GeneratedDrawing());

        std::printf("Composing %d drawings into one sheet...\n", kBatch);
        VekHostNewDrawing();
        int list = 1;
        for (int i = 0; i < kBatch; ++i) {
            VekPoint at = {(i % kColumns) * kCellWidth, -(i / kColumns) * kCellHeight};
            if (VekFilInsertCadDrawing2(source.c_str(), at, 0.0, list, 0) != VEK_OK) {
                std::printf("insertion %d failed\n", i);
                return 1;
            }
        }

        Sheet sheet;
        double t = clock.Ms();
        sheet.Read(&VekHostWalkDrawing, false);
        double read = clock.Ms() - t;
        std::printf("Sheet of %zu shapes (lines, circles, arrows, texts) in a %dx%d view\n", sheet.ShapeCount(),
                    kWidth, kHeight);
        Report("read the drawing and sort it into cells", read);

        Canvas back, front;
        back.Resize(kWidth, kHeight);
        front.Resize(kWidth, kHeight);
        ViewTransform view;
        view.width = kWidth;
        view.height = kHeight;
        view.Fit(sheet.Extent());
        const double fit = view.pixelsPerMm;

        for (double zoom : {1.0, 4.0, 16.0, 64.0}) {
            view.pixelsPerMm = fit * zoom;
            double best = 1e9, total = 0.0;
            const int runs = 5;
            for (int r = 0; r < runs; ++r) {
                t = clock.Ms();
                back.Fill(0xc8ccd2);
                sheet.Draw(back, view, view.Visible());
                double ms = clock.Ms() - t;
                best = std::min(best, ms);
                total += ms;
            }
            char what[96];
            std::snprintf(what, sizeof what, "full repaint at %gx the fit view (best / mean of %d)", zoom, runs);
            std::printf("  %-52s %9.2f ms / %.2f ms\n", what, best, total / runs);
        }

        view.pixelsPerMm = fit;
        back.Fill(0xc8ccd2);
        sheet.Draw(back, view, view.Visible());
        Sheet preview;
        RECT previous = {0, 0, 0, 0};
        const int motions = 500;
        double drop = 0.0, read2 = 0.0, paint = 0.0;
        for (int m = 0; m < motions; ++m) {
            double x = (m % 50) * 200.0, y = -(m % 40) * 150.0;
            t = clock.Ms();
            VekHostDropTransientSegments();
            DrawPreview(x, y);
            double t1 = clock.Ms();
            preview.Read(&VekHostWalkPreview, true);
            double t2 = clock.Ms();
            RECT now = ScreenRect(view, preview.Extent());
            RECT area;
            UnionRect(&area, &previous, &now);
            front.CopyFrom(back, area);
            PaperBox clip;
            clip.Add(view.PaperX(area.left), view.PaperY(area.top));
            clip.Add(view.PaperX(area.right), view.PaperY(area.bottom));
            preview.Draw(front, view, clip);
            previous = now;
            double t3 = clock.Ms();
            drop += t1 - t;
            read2 += t2 - t1;
            paint += t3 - t2;
        }
        std::printf("Mouse motion with the manual placement's preview (8 lines), mean of %d:\n", motions);
        Report("host: drop the old preview, the plug-in's new one", drop / motions);
        Report("window: read the preview", read2 / motions);
        Report("window: repaint only the preview's area", paint / motions);
        Report("the whole motion", (drop + read2 + paint) / motions);
    }
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
