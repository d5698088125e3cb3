#include "drawing_window.h"

#include "canvas.h"
#include "file_commands.h"
#include "model/host_drawing_api.h"
#include "model/host_view_api.h"
#include "protocol/host_protocol_api.h"
#include "protocol/number_text.h"
#include "sheet.h"
#include "view_transform.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

enum MenuId {
    kFileNew = 101,
    kFileOpen,
    kFileSave,
    kFileSaveAs,
    kFileExit,
    kCommandStart = 201,
    kViewFit = 301,
    kViewZoomWindow,
};

constexpr int kBarHeight = 48;     // status bar below the view
constexpr int kEndButtonWidth = 96;
constexpr double kWheelStep = 1.25; // zoom per notch
constexpr uint32_t kDesk = 0xc8ccd2;
constexpr uint32_t kPaperBorder = 0x808080;
constexpr double kSheetMargin = 10.0; // mm of white around the content
constexpr const wchar_t kCaption[] = L"VEK";
constexpr const wchar_t kCommandRunning[] = L"A command is running. Finish it first.";
constexpr const wchar_t kOpeningRefused[] = L"A drawing is being opened. Wait until it is shown.";
const UINT WM_DRAWING_OPENED = WM_APP + 2;

// A drawing being opened: a worker thread reads the file into the host and its shapes into a
// sheet of their own, while the window goes on showing what it showed and answering input. Until
// the worker is done, the window does not touch the host's drawing: it uses the view state of
// before, and refuses what would read or change the drawing.
struct Opening {
    std::wstring path;
    VekViewState state = {}; // the view state when the open began
    bool ok = false;
    std::wstring failure;
    Sheet sheet;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr); // set when the worker is done
    bool closeAsked = false; // the window was closed meanwhile: it closes once the drawing is in
};

// The window to tell when the worker is done: the opening may begin before the window exists.
std::mutex g_openedMutex;
HWND g_openedWindow = nullptr;
bool g_openedDone = false;
// The worker: one thread for all opens that never ends, since the reader keeps thread-local
// scratch whose destructors crash a mingw thread at its end.
HANDLE g_openRequest = nullptr;
Opening* g_openJob = nullptr;

struct State {
    DrawingWindowOptions options;
    ViewTransform view;
    Sheet drawing;
    Sheet preview;
    Canvas back;  // the drawing at the current view
    Canvas front; // back with the preview and the zoom rectangle on top, shown on screen
    bool backValid = false;
    PaperBox backSheet; // the sheet of paper as back shows it
    RECT previewRect = {0, 0, 0, 0};
    std::wstring prompt;
    std::wstring cursorText;
    POINT mouse = {-1, -1};
    bool mouseInView = false;
    // Panning with the middle button or Space + left button.
    bool panning = false;
    bool spaceHeld = false;
    POINT panFrom = {0, 0};
    // View > Zoom window: 1 waits for the first corner, 2 for the second.
    int zoomStep = 0;
    POINT zoomFrom = {0, 0};
    // What the plug-in last asked of the view.
    VekViewState seen = {};
    int depth = 0; // host calls in progress (the plug-in may pump messages inside one)
    std::unique_ptr<Opening> opening;
    bool shown = false; // a drawing has been read into the window
};

State g;

HWND Window() { return HostWindow(); }

RECT ClientRect()
{
    RECT r;
    GetClientRect(Window(), &r);
    return r;
}

RECT ViewRect()
{
    RECT r = ClientRect();
    r.bottom = std::max<LONG>(r.top + 1, r.bottom - kBarHeight);
    return r;
}

RECT BarRect()
{
    RECT r = ClientRect();
    r.top = ViewRect().bottom;
    return r;
}

RECT EndButtonRect()
{
    RECT r = BarRect();
    r.left = r.right - kEndButtonWidth - 6;
    r.right -= 6;
    r.top += 6;
    r.bottom -= 6;
    return r;
}

VekViewState ViewState()
{
    if (g.opening) return g.opening->state;
    VekViewState state = {};
    VekHostGetViewState(&state);
    return state;
}

// The current frame's coordinates of a paper point.
void FrameOfPaper(const VekViewState& s, double px, double py, double& x, double& y)
{
    int f = s.currentFrame == VEK_FRAME_TITLE ? 1 : 0;
    double scale = f == 1 ? s.frameScale : s.scale;
    x = px / scale - s.origins[f][0];
    y = py / scale - s.origins[f][1];
}

void PaperOfFrame(const VekViewState& s, double x, double y, double& px, double& py)
{
    int f = s.currentFrame == VEK_FRAME_TITLE ? 1 : 0;
    double scale = f == 1 ? s.frameScale : s.scale;
    px = (s.origins[f][0] + x) * scale;
    py = (s.origins[f][1] + y) * scale;
}

// The sheet of paper the drawing lies on: its content with a white margin, as the SVG rendering
// shows it; an empty drawing shows its paper size.
PaperBox WholeSheet()
{
    PaperBox box;
    const PaperBox& e = g.drawing.Extent();
    if (e.any) {
        box.Add(e.x0 - kSheetMargin, e.y0 - kSheetMargin);
        box.Add(e.x1 + kSheetMargin, e.y1 + kSheetMargin);
        return box;
    }
    VekViewState s = ViewState();
    box.Add(0.0, 0.0);
    box.Add(s.paper[0], s.paper[1]);
    return box;
}

void SyncViewSize()
{
    RECT r = ViewRect();
    int w = std::max<int>(1, r.right - r.left);
    int h = std::max<int>(1, r.bottom - r.top);
    if (w != g.view.width || h != g.view.height) {
        g.view.width = w;
        g.view.height = h;
        g.backValid = false;
    }
}

void InvalidateView()
{
    g.backValid = false;
    RECT r = ViewRect();
    InvalidateRect(Window(), &r, FALSE);
}

void InvalidateBar()
{
    RECT r = BarRect();
    InvalidateRect(Window(), &r, FALSE);
}

void ViewMoved();

void Fit()
{
    SyncViewSize();
    g.view.Fit(WholeSheet());
    InvalidateView();
    ViewMoved();
}

void UpdateTitle()
{
    if (g.opening) return;
    std::wstring title = DrawingDisplayName() + (VekFilIsModified() ? L" *" : L"") + L" - " + kCaption;
    wchar_t shown[512] = L"";
    GetWindowTextW(Window(), shown, 512);
    if (title != shown) SetWindowTextW(Window(), title.c_str());
}

// The screen rectangle that the preview covers, with a margin for pens and anti-aliasing.
RECT PreviewScreenRect()
{
    RECT r = {0, 0, 0, 0};
    if (g.preview.Empty()) return r;
    const PaperBox& b = g.preview.Extent();
    const LONG m = static_cast<LONG>(std::ceil(InkReach(g.view.pixelsPerMm))) + 4;
    r.left = static_cast<LONG>(std::floor(std::max(-1.0, g.view.ScreenX(b.x0)))) - m;
    r.right = static_cast<LONG>(std::ceil(std::min<double>(g.view.width + 1, g.view.ScreenX(b.x1)))) + m;
    r.top = static_cast<LONG>(std::floor(std::max(-1.0, g.view.ScreenY(b.y1)))) - m;
    r.bottom = static_cast<LONG>(std::ceil(std::min<double>(g.view.height + 1, g.view.ScreenY(b.y0)))) + m;
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

// The view moved: all of it is painted again, the preview where it now lies.
void ViewMoved()
{
    g.previewRect = PreviewScreenRect();
    RECT r = ViewRect();
    InvalidateRect(Window(), &r, FALSE);
}

// Reads the preview again and repaints only where it was and where it is now.
void UpdatePreview()
{
    if (g.opening) return;
    g.preview.Read(&VekHostWalkPreview, true);
    RECT now = PreviewScreenRect();
    if (!IsRectEmpty(&g.previewRect)) InvalidateRect(Window(), &g.previewRect, FALSE);
    if (!IsRectEmpty(&now)) InvalidateRect(Window(), &now, FALSE);
    g.previewRect = now;
}

// Follows the plug-in's zoom window and display moves.
void FollowViewRequests()
{
    VekViewState s = ViewState();
    bool zoomChanged = s.hasZoom && (!g.seen.hasZoom || std::memcmp(s.zoom, g.seen.zoom, sizeof s.zoom) != 0);
    if (zoomChanged) {
        PaperBox box;
        double px, py;
        PaperOfFrame(s, s.zoom[0], s.zoom[1], px, py);
        box.Add(px, py);
        PaperOfFrame(s, s.zoom[2], s.zoom[3], px, py);
        box.Add(px, py);
        g.view.Fit(box);
        InvalidateView();
        ViewMoved();
    }
    double dx = s.display[0] - g.seen.display[0];
    double dy = s.display[1] - g.seen.display[1];
    if ((dx != 0.0 || dy != 0.0) && std::isfinite(dx) && std::isfinite(dy)) {
        double scale = s.currentFrame == VEK_FRAME_TITLE ? s.frameScale : s.scale;
        // The display position is the view's place: it moves by the offset, the paper stays.
        g.view.Pan(-dx * scale * g.view.pixelsPerMm, dy * scale * g.view.pixelsPerMm);
        InvalidateView();
        ViewMoved();
    }
    g.seen = s;
}

void RenderBack(const RECT* area);

// Paints the changed paper again, in the back picture and on screen; all of the view when the
// sheet of paper itself changed.
void DrawingChanged(const PaperBox& changed)
{
    if (!changed.any) return;
    PaperBox sheet = WholeSheet();
    const PaperBox& was = g.backSheet;
    if (!g.backValid || sheet.x0 != was.x0 || sheet.y0 != was.y0 || sheet.x1 != was.x1 || sheet.y1 != was.y1) {
        InvalidateView();
        return;
    }
    // A margin for pens, arrow heads and anti-aliasing.
    const LONG m = static_cast<LONG>(std::ceil(InkReach(g.view.pixelsPerMm))) + 4;
    RECT r = {static_cast<LONG>(std::floor(std::max(-8.0, g.view.ScreenX(changed.x0)))) - m,
              static_cast<LONG>(std::floor(std::max(-8.0, g.view.ScreenY(changed.y1)))) - m,
              static_cast<LONG>(std::ceil(std::min(g.view.width + 8.0, g.view.ScreenX(changed.x1)))) + m,
              static_cast<LONG>(std::ceil(std::min(g.view.height + 8.0, g.view.ScreenY(changed.y0)))) + m};
    if (r.left >= r.right || r.top >= r.bottom) return;
    RenderBack(&r);
    InvalidateRect(Window(), &r, FALSE);
}

void WriteDump()
{
    if (g.options.dump.empty()) return;
    bool written = VekHostDumpDrawing(g.options.dump.c_str()) == 0;
    VekHostLog(((written ? L"dumped: " : L"dump failed: ") + g.options.dump).c_str());
}

// Runs a call into the host's command protocol, then brings the window up to date: the drawing
// (unless only the mouse moved, which changes the preview alone), the view, the preview, the title.
template <typename Call>
void HostCall(bool motionOnly, Call call)
{
    bool wasRunning = VekHostIsCommandRunning() != 0;
    ++g.depth;
    call();
    --g.depth;
    if (g.depth > 0) return; // inside the plug-in's own message pump: the outer call refreshes
    if (!motionOnly) DrawingChanged(g.drawing.Update());
    FollowViewRequests();
    UpdatePreview();
    UpdateTitle();
    InvalidateBar();
    if (wasRunning && !VekHostIsCommandRunning()) {
        // The screen first: a dump of a large drawing takes seconds.
        UpdateWindow(Window());
        WriteDump();
    }
}

void Deliver(int type, double x, double y, const wchar_t* text)
{
    HostCall(type == VEK_EVENT_MOTION, [&] { VekHostDeliverEvent(type, x, y, text); });
}

void StartCommand()
{
    if (!VekHostIsCommandRegistered()) return;
    HostCall(false, [] { VekHostStartCommand(); });
}

void DrawingShown();

// A drawing was opened or made: show all of it.
void DrawingReplaced()
{
    VekHostWalkChanges(nullptr, nullptr, nullptr);
    g.drawing.ReadDrawing();
    DrawingShown();
}

void DrawingShown()
{
    g.shown = true;
    g.seen = ViewState();
    UpdatePreview();
    UpdateTitle();
    Fit();
    InvalidateBar();
}

void NoteOpened()
{
    std::lock_guard<std::mutex> lock(g_openedMutex);
    g_openedDone = true;
    if (g_openedWindow) PostMessageW(g_openedWindow, WM_DRAWING_OPENED, 0, 0);
}

DWORD WINAPI OpenWorker(void*)
{
    for (;;) {
        WaitForSingleObject(g_openRequest, INFINITE);
        Opening& opening = *g_openJob;
        opening.ok = VekHostOpenDrawing(opening.path.c_str()) == 0;
        if (!opening.ok) {
            opening.failure = VekHostOpenFailure();
        } else {
            VekHostWalkChanges(nullptr, nullptr, nullptr);
            opening.sheet.ReadDrawing();
        }
        SetEvent(opening.done);
        NoteOpened();
    }
}

// Begins opening the drawing at path; the window takes it in when the worker is done (Opened).
void BeginOpening(const std::wstring& path)
{
    g.opening = std::make_unique<Opening>();
    Opening& opening = *g.opening;
    opening.path = path;
    VekHostGetViewState(&opening.state);
    {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        g_openedDone = false;
    }
    g_openJob = &opening;
    if (!g_openRequest) {
        g_openRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        CloseHandle(CreateThread(nullptr, 0, &OpenWorker, nullptr, 0, nullptr));
    }
    SetEvent(g_openRequest);
    InvalidateBar();
}

// The worker is done: the drawing it read is shown, or why it could not be opened.
void Opened()
{
    if (!g.opening) return;
    std::unique_ptr<Opening> opening = std::move(g.opening);
    WaitForSingleObject(opening->done, INFINITE);
    CloseHandle(opening->done);
    if (opening->ok) {
        VekHostLog((L"opened: " + opening->path).c_str());
        std::swap(g.drawing, opening->sheet);
        DrawingShown();
        // On screen before the drawing shown until now is freed with the opening.
        UpdateWindow(Window());
    } else {
        InvalidateBar();
        if (!g.shown) DrawingReplaced();
        ShowHostMessage(L"The drawing cannot be opened:\n" + opening->path + L"\n" + opening->failure);
    }
    if (opening->closeAsked) PostMessageW(Window(), WM_CLOSE, 0, 0);
}

// While a drawing is being opened, what would read or change the host's drawing waits.
bool RefusedWhileOpening()
{
    if (!g.opening) return false;
    ShowHostMessage(kOpeningRefused);
    return true;
}

// A host runs one command at a time: while one runs (also inside the plug-in's own message pump,
// where it prepares a batch) the drawing is the command's, and the file commands that would
// replace it or its path are refused.
bool FileCommandsRefused()
{
    if (!VekHostIsCommandRunning() && g.depth == 0) return false;
    ShowHostMessage(kCommandRunning);
    return true;
}

void OnMenu(int id)
{
    if (g.opening && id == kFileExit) {
        g.opening->closeAsked = true;
        return;
    }
    if (id != kViewFit && id != kViewZoomWindow && RefusedWhileOpening()) return;
    if ((id == kFileNew || id == kFileOpen || id == kFileSaveAs) && FileCommandsRefused()) return;
    switch (id) {
    case kFileNew:
        if (!MayLeaveDrawing(Window())) break;
        VekHostNewDrawing();
        DrawingReplaced();
        break;
    case kFileOpen: {
        std::wstring path;
        if (MayLeaveDrawing(Window()) && AskDrawingPath(Window(), false, path)) BeginOpening(path);
        break;
    }
    case kFileSave:
        SaveDrawing(Window());
        UpdateTitle();
        break;
    case kFileSaveAs:
        SaveDrawingAs(Window());
        UpdateTitle();
        break;
    case kFileExit:
        PostMessageW(Window(), WM_CLOSE, 0, 0);
        break;
    case kCommandStart:
        StartCommand();
        break;
    case kViewFit:
        Fit();
        break;
    case kViewZoomWindow:
        g.zoomStep = 1;
        break;
    }
}

void MakeMenu()
{
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kFileNew, L"&New");
    AppendMenuW(file, MF_STRING, kFileOpen, L"&Open...");
    AppendMenuW(file, MF_STRING, kFileSave, L"&Save");
    AppendMenuW(file, MF_STRING, kFileSaveAs, L"Save &As...");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kFileExit, L"E&xit");
    HMENU command = CreatePopupMenu();
    std::wstring label = g.options.commandName.empty() ? L"(no command)" : g.options.commandName;
    AppendMenuW(command, MF_STRING | (VekHostIsCommandRegistered() ? 0 : MF_GRAYED), kCommandStart, label.c_str());
    HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING, kViewFit, L"&Fit\tHome");
    AppendMenuW(view, MF_STRING, kViewZoomWindow, L"&Zoom window");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(command), L"&Command");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    SetMenu(Window(), bar);
}

// --- painting ---------------------------------------------------------------------------------

void Marker(Canvas& canvas, double px, double py, uint32_t colour, const std::wstring& label, float labelRow)
{
    float x = static_cast<float>(g.view.ScreenX(px));
    float y = static_cast<float>(g.view.ScreenY(py));
    Gdiplus::Graphics& gr = canvas.Graphics();
    Gdiplus::Pen pen(Gdiplus::Color(255, (colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff), 1.5f);
    gr.DrawLine(&pen, x, y, x + 24, y);
    gr.DrawLine(&pen, x, y, x, y - 24);
    gr.DrawLine(&pen, x + 24, y, x + 19, y - 3);
    gr.DrawLine(&pen, x + 24, y, x + 19, y + 3);
    gr.DrawLine(&pen, x, y - 24, x - 3, y - 19);
    gr.DrawLine(&pen, x, y - 24, x + 3, y - 19);
    Gdiplus::Font font(L"NanumGothic", 11.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, (colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff));
    gr.DrawString(label.c_str(), -1, &font, Gdiplus::PointF(x + 4, y + 2 + labelRow * 14), &brush);
}

// Paints the back picture: all of it, or only the area (screen pixels) when one is given.
void RenderBack(const RECT* area)
{
    SyncViewSize();
    g.back.Resize(g.view.width, g.view.height);
    RECT whole = {0, 0, g.view.width, g.view.height};
    RECT r = area ? *area : whole;
    g.back.SetClip(r);
    g.back.FillRect(r.left, r.top, r.right, r.bottom, kDesk);
    VekViewState s = ViewState();
    PaperBox sheet = WholeSheet();
    int x0 = static_cast<int>(std::lround(std::clamp(g.view.ScreenX(sheet.x0), -16.0, g.view.width + 16.0)));
    int y0 = static_cast<int>(std::lround(std::clamp(g.view.ScreenY(sheet.y1), -16.0, g.view.height + 16.0)));
    int x1 = static_cast<int>(std::lround(std::clamp(g.view.ScreenX(sheet.x1), -16.0, g.view.width + 16.0)));
    int y1 = static_cast<int>(std::lround(std::clamp(g.view.ScreenY(sheet.y0), -16.0, g.view.height + 16.0)));
    g.back.FillRect(x0 + 3, y0 + 3, x1 + 3, y1 + 3, 0xa0a4aa); // shadow
    g.back.FillRect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, kPaperBorder);
    g.back.FillRect(x0, y0, x1, y1, 0xffffff);
    PaperBox clip;
    clip.Add(g.view.PaperX(r.left - 1), g.view.PaperY(r.top - 1));
    clip.Add(g.view.PaperX(r.right + 1), g.view.PaperY(r.bottom + 1));
    g.drawing.Draw(g.back, g.view, clip);
    wchar_t label[96];
    swprintf(label, 96, L"frame 1  scale %ls", FormatNumber(s.scale).c_str());
    Marker(g.back, s.origins[0][0] * s.scale, s.origins[0][1] * s.scale, 0x2e7d32, label, 0);
    swprintf(label, 96, L"frame 2  scale %ls", FormatNumber(s.frameScale).c_str());
    Marker(g.back, s.origins[1][0] * s.frameScale, s.origins[1][1] * s.frameScale, 0xef6c00, label, 1);
    g.back.Graphics().Flush(Gdiplus::FlushIntentionSync);
    g.back.ClearClip();
    if (!area) {
        g.backValid = true;
        g.backSheet = sheet;
    }
}

// Pans the view by whole pixels: the back picture moves along and only what comes into view is
// painted.
void PanBy(int dx, int dy)
{
    if (dx == 0 && dy == 0) return;
    g.view.Pan(dx, dy);
    if (g.backValid && std::abs(dx) < g.view.width / 2 && std::abs(dy) < g.view.height / 2) {
        g.back.Scroll(dx, dy);
        RECT columns = dx > 0 ? RECT{0, 0, dx, g.view.height} : RECT{g.view.width + dx, 0, g.view.width, g.view.height};
        RECT rows = dy > 0 ? RECT{0, 0, g.view.width, dy} : RECT{0, g.view.height + dy, g.view.width, g.view.height};
        if (dx != 0) RenderBack(&columns);
        if (dy != 0) RenderBack(&rows);
    } else {
        InvalidateView();
    }
    ViewMoved();
}

void PaintBar(HDC dc)
{
    RECT bar = BarRect();
    FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
    // The plug-in's prompts are Korean: a font with Hangul.
    static HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"NanumGothic");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::wstring first = g.prompt;
    if (g.opening) first = L"Opening " + g.opening->path.substr(g.opening->path.find_last_of(L"\\/") + 1) + L" ...";
    std::wstring second = L"> " + HostKeyinLine();
    if (!g.cursorText.empty()) second += L"    [" + g.cursorText + L"]";
    if (g.mouseInView) {
        VekViewState s = ViewState();
        double x, y;
        FrameOfPaper(s, g.view.PaperX(g.mouse.x), g.view.PaperY(g.mouse.y), x, y);
        wchar_t coords[128];
        swprintf(coords, 128, L"X %.3f   Y %.3f   (frame %d)", x, y, s.currentFrame);
        RECT right = bar;
        right.right = EndButtonRect().left - 12;
        right.top += 6;
        DrawTextW(dc, coords, -1, &right, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    }
    TextOutW(dc, bar.left + 8, bar.top + 6, first.c_str(), static_cast<int>(first.size()));
    TextOutW(dc, bar.left + 8, bar.top + 26, second.c_str(), static_cast<int>(second.size()));
    RECT button = EndButtonRect();
    bool running = VekHostIsCommandRunning() != 0;
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (running ? 0 : DFCS_INACTIVE));
    SetTextColor(dc, GetSysColor(running ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, L"End", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
}

void Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Window(), &paint);
    RECT view = ViewRect();
    RECT area;
    if (IntersectRect(&area, &paint.rcPaint, &view)) {
        if (!g.backValid) RenderBack(nullptr);
        g.front.Resize(g.view.width, g.view.height);
        g.front.CopyFrom(g.back, area);
        PaperBox clip;
        clip.Add(g.view.PaperX(area.left), g.view.PaperY(area.top));
        clip.Add(g.view.PaperX(area.right), g.view.PaperY(area.bottom));
        g.preview.Draw(g.front, g.view, clip);
        if (g.zoomStep == 2) {
            Gdiplus::Pen pen(Gdiplus::Color(255, 40, 40, 40), 1.0f);
            pen.SetDashStyle(Gdiplus::DashStyleDash);
            g.front.Graphics().DrawRectangle(&pen, static_cast<float>(std::min(g.zoomFrom.x, g.mouse.x)),
                                             static_cast<float>(std::min(g.zoomFrom.y, g.mouse.y)),
                                             static_cast<float>(std::abs(g.mouse.x - g.zoomFrom.x)),
                                             static_cast<float>(std::abs(g.mouse.y - g.zoomFrom.y)));
        }
        g.front.Graphics().Flush(Gdiplus::FlushIntentionSync);
        g.front.Show(dc, area);
    }
    RECT bar = BarRect();
    if (IntersectRect(&area, &paint.rcPaint, &bar)) PaintBar(dc);
    EndPaint(Window(), &paint);
}

// --- mouse and keys ---------------------------------------------------------------------------

bool InView(POINT p)
{
    RECT r = ViewRect();
    return PtInRect(&r, p) != 0;
}

void EndButton()
{
    if (VekHostIsCommandRunning()) Deliver(VEK_EVENT_END, 0, 0, nullptr);
}

void Click(POINT p)
{
    if (g.zoomStep == 1) {
        g.zoomFrom = p;
        g.zoomStep = 2;
        return;
    }
    if (g.zoomStep == 2) {
        g.zoomStep = 0;
        PaperBox box;
        box.Add(g.view.PaperX(g.zoomFrom.x), g.view.PaperY(g.zoomFrom.y));
        box.Add(g.view.PaperX(p.x), g.view.PaperY(p.y));
        if (std::abs(p.x - g.zoomFrom.x) > 2 && std::abs(p.y - g.zoomFrom.y) > 2) g.view.Fit(box);
        InvalidateView();
        ViewMoved();
        return;
    }
    if (!VekHostIsCommandRunning()) return;
    double x, y;
    FrameOfPaper(ViewState(), g.view.PaperX(p.x), g.view.PaperY(p.y), x, y);
    VekHostLog((L"click: " + FormatNumber(x) + L" " + FormatNumber(y)).c_str());
    Deliver(VEK_EVENT_POINT, x, y, nullptr);
}

bool WantsMotion()
{
    VekEchoRecord echo;
    return VekHostIsCommandRunning() && (VekHostEventMask() & VEK_MASK_POINT) != 0 && VekHostEcho(&echo) == 0;
}

void Motion(POINT p)
{
    bool inView = InView(p);
    if (g.panning) {
        PanBy(p.x - g.panFrom.x, p.y - g.panFrom.y);
        g.panFrom = p;
    }
    g.mouse = p;
    g.mouseInView = inView;
    InvalidateBar();
    if (g.zoomStep == 2) InvalidateRect(Window(), nullptr, FALSE);
    if (!inView || g.panning || g.zoomStep != 0 || !WantsMotion()) return;
    double x, y;
    FrameOfPaper(ViewState(), g.view.PaperX(p.x), g.view.PaperY(p.y), x, y);
    Deliver(VEK_EVENT_MOTION, x, y, nullptr);
}

void StartPan(POINT p)
{
    g.panning = true;
    g.panFrom = p;
    SetCapture(Window());
}

void EndPan()
{
    if (!g.panning) return;
    g.panning = false;
    ReleaseCapture();
}

void Wheel(WPARAM wParam, LPARAM lParam)
{
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(Window(), &p);
    double notches = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
    SyncViewSize();
    g.view.ZoomAbout(p.x, p.y, std::pow(kWheelStep, notches));
    InvalidateView();
    ViewMoved();
}

// Text typed into the key-in line: the command's name starts the command when none runs;
// everything else goes to the command.
void Typed(const std::wstring& text)
{
    if (RefusedWhileOpening()) return;
    if (!VekHostIsCommandRunning() && !g.options.commandName.empty() &&
        CompareStringOrdinal(text.c_str(), -1, g.options.commandName.c_str(), -1, TRUE) == CSTR_EQUAL) {
        StartCommand();
        return;
    }
    Deliver(VEK_EVENT_KEYIN, 0, 0, text.c_str());
}

void NoteTranscriptLine(const std::wstring& line)
{
    if (line.compare(0, 8, L"prompt: ") == 0) {
        g.prompt = line.substr(8);
        g.cursorText.clear();
    } else if (line.compare(0, 8, L"cursor: ") == 0) {
        g.cursorText = line.substr(8);
    } else {
        return;
    }
    InvalidateBar();
}

bool Message(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    result = 0;
    switch (message) {
    case WM_PAINT:
        Paint();
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_SIZE:
        SyncViewSize();
        InvalidateRect(Window(), nullptr, FALSE);
        ViewMoved();
        return true;
    case WM_COMMAND:
        OnMenu(LOWORD(wParam));
        return true;
    case WM_LBUTTONDOWN: {
        SetFocus(Window());
        RECT button = EndButtonRect();
        if (PtInRect(&button, p)) EndButton();
        else if (InView(p) && g.spaceHeld) StartPan(p);
        else if (InView(p)) Click(p);
        return true;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
        EndPan();
        return true;
    case WM_MBUTTONDOWN:
        if (InView(p)) StartPan(p);
        return true;
    case WM_MOUSEMOVE:
        Motion(p);
        return true;
    case WM_MOUSEWHEEL:
        Wheel(wParam, lParam);
        return true;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            if (g.zoomStep) {
                g.zoomStep = 0;
                InvalidateView();
            } else {
                EndButton();
            }
            return true;
        }
        if (wParam == VK_HOME) {
            Fit();
            return true;
        }
        if (wParam == VK_SPACE && HostKeyinLine().empty()) {
            g.spaceHeld = true;
            return true;
        }
        return false;
    case WM_KEYUP:
        if (wParam == VK_SPACE) g.spaceHeld = false;
        return false;
    case WM_CHAR:
        // A Space held over an empty key-in line is the pan key, not text.
        if (wParam == L' ' && HostKeyinLine().empty()) return true;
        InvalidateBar();
        return false;
    case WM_DRAWING_OPENED: {
        // A posted message comes before input: the mouse input given while the drawing was read
        // and still waiting moves the view it was given to, before the drawing comes in whole.
        MSG waiting;
        while (PeekMessageW(&waiting, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) DispatchMessageW(&waiting);
        Opened();
        return true;
    }
    case WM_CLOSE:
        if (g.opening) g.opening->closeAsked = true;
        else if (MayLeaveDrawing(Window())) QuitHostWindow();
        else UpdateTitle();
        return true;
    default:
        return false;
    }
}

void Status(const std::wstring& line)
{
    NoteTranscriptLine(line);
}

const HostWindowHooks kHooks = {&Message, &Typed, &Status};

} // namespace

const HostWindowHooks* DrawingWindowHooks()
{
    return &kHooks;
}

void ShowHostMessage(const std::wstring& text)
{
    VekHostLog((L"message: " + text).c_str());
    MessageBoxW(Window(), text.c_str(), kCaption, MB_OK | MB_ICONWARNING);
    SetFocus(Window());
}

void BeginDrawingWindow(const std::wstring& drawing)
{
    if (!drawing.empty()) BeginOpening(drawing);
}

void StartDrawingWindow(const DrawingWindowOptions& options)
{
    g.options = options;
    MakeMenu();
    if (!g.opening) DrawingReplaced();
    std::lock_guard<std::mutex> lock(g_openedMutex);
    g_openedWindow = Window();
    if (g_openedDone) PostMessageW(g_openedWindow, WM_DRAWING_OPENED, 0, 0);
}

void WriteDrawingWindowDump()
{
    if (g.opening) WaitForSingleObject(g.opening->done, INFINITE);
    WriteDump();
}
