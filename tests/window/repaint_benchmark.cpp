// Benchmark: the drawing window's work on the composed sheet of a batch of 999 drawings like the
// examples (A3 title frames, fillet arcs, dashed lines, dimensions, hatching, full-precision
// coordinates, every third at 1:2; about 4.5 million shapes), in process with the emulated host.
// Prints the time to read the sheet, to follow a placement (a drawing inserted: its changes read
// and its paper repainted), a full repaint at the fit view and zoomed in, a pan step (the picture
// moved, what comes into view painted) and a mouse motion with a preview. The window's whole
// input-to-screen times are measured by input_benchmark.py.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas.h"
#include "host/VekLib.h"
#include "model/host_drawing_api.h"
#include "model/host_view_api.h"
#include "sheet.h"
#include "support/drawing_fixture.h"
#include "view_transform.h"

using namespace testdrawing;

namespace {

constexpr int kFullBatch = 999;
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

// Paints the screen area r again on white, as the window does for what changed or came into view.
void RepaintArea(Canvas& back, const ViewTransform& view, const Sheet& sheet, RECT r)
{
    back.SetClip(r);
    back.FillRect(r.left, r.top, r.right, r.bottom, 0xffffff);
    PaperBox clip;
    clip.Add(view.PaperX(r.left), view.PaperY(r.top));
    clip.Add(view.PaperX(r.right), view.PaperY(r.bottom));
    sheet.Draw(back, view, clip);
    back.ClearClip();
}

// The time of a repaint of the whole view, in ms.
double FullRepaint(Canvas& back, const ViewTransform& view, const Sheet& sheet, const Clock& clock)
{
    double t = clock.Ms();
    back.Fill(0xc8ccd2);
    sheet.Draw(back, view, view.Visible());
    return clock.Ms() - t;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // A smaller sheet for a quick look: window_repaint_benchmark.exe COUNT
    const int kBatch = argc > 1 ? std::max(1, _wtoi(argv[1])) : kFullBatch;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    Clock clock;
    {
        TestFolder folder;
        // Six drawings as a composition leaves them on a sheet (two at 1:2), each inserted 166
        // or 167 times.
        const int kKinds = 6;
        std::wstring sources[kKinds];
        for (int k = 0; k < kKinds; ++k) {
            Json one = EmptyDrawing();
            AddSheetLikeContent(one, k, 0.0, 0.0);
            sources[k] = folder.File(L"d" + std::to_wstring(k) + L".pls");
            WriteDrawing(sources[k], one);
        }

        std::printf("Composing %d drawings into one sheet...\n", kBatch);
        VekHostNewDrawing();
        int list = 1;
        for (int i = 0; i < kBatch; ++i) {
            VekPoint at = {(i % kColumns) * kCellWidth, -(i / kColumns) * kCellHeight};
            if (VekFilInsertCadDrawing2(sources[i % kKinds].c_str(), at, 0.0, list, 0) != VEK_OK) {
                std::printf("insertion %d failed\n", i);
                return 1;
            }
        }
        VekHostWalkChanges(nullptr, nullptr, nullptr);

        Sheet sheet;
        double t = clock.Ms();
        sheet.ReadDrawing();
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
                double ms = FullRepaint(back, view, sheet, clock);
                best = std::min(best, ms);
                total += ms;
            }
            char what[96];
            std::snprintf(what, sizeof what, "full repaint at %gx the fit view (best / mean of %d)", zoom, runs);
            std::printf("  %-52s %9.2f ms / %.2f ms\n", what, best, total / runs);
        }

        {
            // Deep zooms onto texts (the notes and the title block's): a wheel notch there repaints
            // the view, with glyphs many times larger than it.
            struct Spot {
                double x, y, height;
            };
            std::vector<Spot> texts;
            VekHostWalkDrawing(
                [](const VekViewItem* item, void* context) {
                    if (item->kind == VEK_VIEW_COMMENT && item->segment % 97 == 0)
                        static_cast<std::vector<Spot>*>(context)->push_back({item->p[0], item->p[1], item->height});
                },
                &texts);
            for (double k : {380.0, 450.0, 530.0}) {
                view.pixelsPerMm = k;
                double worst = 0.0, total = 0.0;
                int count = 0;
                for (size_t i = 0; i < texts.size() && count < 40; i += std::max<size_t>(1, texts.size() / 40), ++count) {
                    view.centreX = texts[i].x + texts[i].height * 0.4;
                    view.centreY = texts[i].y + texts[i].height * 0.4;
                    double ms = FullRepaint(back, view, sheet, clock);
                    worst = std::max(worst, ms);
                    total += ms;
                }
                char what[96];
                std::snprintf(what, sizeof what, "full repaint on a text at %g px/mm (worst / mean of %d)", k, count);
                std::printf("  %-52s %9.2f ms / %.2f ms\n", what, worst, total / std::max(count, 1));
            }
            view.Fit(sheet.Extent());
        }

        // A placement: one more drawing inserted beside the sheet's last, then what the window does
        // after the click: the changes read, the changed paper repainted.
        view.pixelsPerMm = fit;
        back.Fill(0xc8ccd2);
        sheet.Draw(back, view, view.Visible());
        {
            double update = 0.0, paint = 0.0;
            const int placements = 5;
            for (int p = 0; p < placements; ++p) {
                VekPoint at = {(kBatch % kColumns + p) * kCellWidth, -(kBatch / kColumns) * kCellHeight};
                VekFilInsertCadDrawing2(sources[p % kKinds].c_str(), at, 0.0, list, 0);
                t = clock.Ms();
                PaperBox changed = sheet.Update();
                double t1 = clock.Ms();
                RepaintArea(back, view, sheet, ScreenRect(view, changed));
                update += t1 - t;
                paint += clock.Ms() - t1;
            }
            std::printf("A placement at the fit view (a drawing inserted), mean of %d:\n", placements);
            Report("window: read the changed segments", update / placements);
            Report("window: repaint the changed paper", paint / placements);
        }
        {
            // Pan steps of 15 x 9 pixels at the fit view and at 4x: the picture moves, the two
            // strips that come into view are painted.
            for (double zoom : {1.0, 4.0}) {
                view.pixelsPerMm = fit * zoom;
                back.Fill(0xc8ccd2);
                sheet.Draw(back, view, view.Visible());
                const int steps = 20;
                t = clock.Ms();
                for (int i = 0; i < steps; ++i) {
                    view.Pan(15, 9);
                    back.Scroll(15, 9);
                    for (RECT r : {RECT{0, 0, 15, kHeight}, RECT{0, 0, kWidth, 9}})
                        RepaintArea(back, view, sheet, r);
                }
                char what[96];
                std::snprintf(what, sizeof what, "pan step at %gx the fit view, mean of %d", zoom, steps);
                Report(what, (clock.Ms() - t) / steps);
            }
            view.Fit(sheet.Extent());
        }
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
