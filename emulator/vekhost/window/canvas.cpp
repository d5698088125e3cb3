/*
 * Keeps a picture of 32-bit pixels in one block of memory that is reached three ways: by GDI
 * through a device context, by GDI+ through a bitmap laid over the same bytes, and by direct
 * writes through bits_. Resize builds all three and has to succeed before the drawing calls are
 * used; Release takes them down. Fill, Scroll and CopyFrom work regardless of the clip, while
 * FillRect, Blend and HairLine stay inside it. Show copies the finished picture to a target device
 * context.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

Canvas::~Canvas()
{
    Release();
}

void Canvas::Release()
{
    // The GDI+ objects go first, because they work on the memory that bitmap_ owns.
    graphics_.reset();
    image_.reset();
    if (dc_) {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one is
        // put back first.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

bool Canvas::Resize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size keeps both the pixels and the clip; a new size starts white with the clip
    // reset to the whole picture.
    if (width == width_ && height == height_ && bits_) return true;
    Release();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return false;
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    clip_ = RECT{0, 0, width, height};
    // GDI+ borrows the pixels and does not own them. At four bytes a pixel the rows need no
    // padding, so pixel (x, y) is at bits_[y * width_ + x].
    image_ = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppRGB,
                                               reinterpret_cast<BYTE*>(bits_));
    graphics_ = std::make_unique<Gdiplus::Graphics>(image_.get());
    graphics_->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics_->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    graphics_->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Fill(0xffffff);
    return true;
}

// The clip is held twice, in clip_ for the direct pixel writes and in graphics_ for GDI+, and both
// must change together.
void Canvas::SetClip(RECT rect)
{
    clip_ = RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width_),
                 std::min<LONG>(rect.bottom, height_)};
    graphics_->SetClip(Gdiplus::Rect(clip_.left, clip_.top, clip_.right - clip_.left, clip_.bottom - clip_.top));
}

void Canvas::ClearClip()
{
    clip_ = RECT{0, 0, width_, height_};
    graphics_->ResetClip();
}

// Moves the picture by (dx, dy). The strips uncovered at the edges keep their old pixels, so the
// caller has to repaint them.
void Canvas::Scroll(int dx, int dy)
{
    if (std::abs(dx) >= width_ || std::abs(dy) >= height_) return;
    const int w = width_ - std::abs(dx);
    // With width 100 and dx = -10, the 90 columns from 10 on move to column 0.
    const int fromX = std::max(-dx, 0), toX = std::max(dx, 0);
    auto row = [&](int y) {
        std::memmove(bits_ + static_cast<size_t>(y + dy) * width_ + toX, bits_ + static_cast<size_t>(y) * width_ + fromX,
                     static_cast<size_t>(w) * 4);
    };
    // Moving down starts at the bottom row, so that no row is overwritten before it has been
    // copied. Within a row memmove copes with the overlap.
    if (dy > 0)
        for (int y = height_ - 1 - dy; y >= 0; --y) row(y);
    else
        for (int y = -dy; y < height_; ++y) row(y);
}

void Canvas::Fill(uint32_t colour)
{
    std::fill(bits_, bits_ + static_cast<size_t>(width_) * height_, colour);
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, uint32_t colour)
{
    x0 = std::max<int>(x0, clip_.left);
    y0 = std::max<int>(y0, clip_.top);
    x1 = std::min<int>(x1, clip_.right);
    y1 = std::min<int>(y1, clip_.bottom);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::fill(bits_ + static_cast<size_t>(y) * width_ + x0, bits_ + static_cast<size_t>(y) * width_ + x1, colour);
}

void Canvas::Blend(int x, int y, uint32_t colour, float alpha)
{
    if (x < clip_.left || y < clip_.top || x >= clip_.right || y >= clip_.bottom || alpha <= 0.0f) return;
    uint32_t& pixel = bits_[static_cast<size_t>(y) * width_ + x];
    if (alpha >= 1.0f) {
        pixel = colour;
        return;
    }
    // Red and blue in one multiplication, green in another.
    uint32_t a = static_cast<uint32_t>(alpha * 256.0f), b = 256 - a;
    // The weights a and b add up to 256, so blue cannot carry into red and red still fits in 32
    // bits. Black at alpha 0.5 over white gives 255 * 128 >> 8 = 127 in each channel.
    uint32_t redBlue = (((pixel & 0xff00ff) * b + (colour & 0xff00ff) * a) >> 8) & 0xff00ff;
    uint32_t green = (((pixel & 0x00ff00) * b + (colour & 0x00ff00) * a) >> 8) & 0x00ff00;
    pixel = redBlue | green;
}

void Canvas::HairLine(float fx0, float fy0, float fx1, float fy1, uint32_t colour, float strength)
{
    // Doubles, so that a line reaching far beyond the picture stays straight inside it.
    double x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
    bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    // Steep lines swap their axes, so x below is the longer direction and each step along it
    // leaves no gap.
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    double dx = x1 - x0;
    double gradient = dx < 1e-9 ? 0.0 : (y1 - y0) / dx;
    // Only the part inside the picture is walked.
    int limit = steep ? height_ : width_;
    int from = static_cast<int>(std::max(std::floor(x0 + 0.5), 0.0));
    int to = static_cast<int>(std::min(std::floor(x1 + 0.5), static_cast<double>(limit - 1)));
    for (int x = from; x <= to; ++x) {
        double y = y0 + gradient * (x - x0);
        // Skips steps well outside the picture before y is turned into an int; Blend does the
        // exact clipping.
        if (y < -2.0 || y > (steep ? width_ : height_) + 1.0) continue;
        double base = std::floor(y);
        // The strength is shared between the two nearest pixels by distance: y = 3.25 gives three
        // quarters to 3 and one quarter to 4.
        float f = static_cast<float>(y - base) * strength, g = (1.0f - static_cast<float>(y - base)) * strength;
        int iy = static_cast<int>(base);
        if (steep) {
            Blend(iy, x, colour, g);
            Blend(iy + 1, x, colour, f);
        } else {
            Blend(x, iy, colour, g);
            Blend(x, iy + 1, colour, f);
        }
    }
}

void Canvas::CopyFrom(const Canvas& other, RECT rect)
{
    int x0 = std::max<int>(rect.left, 0);
    int y0 = std::max<int>(rect.top, 0);
    int x1 = std::min({static_cast<int>(rect.right), width_, other.width_});
    int y1 = std::min({static_cast<int>(rect.bottom), height_, other.height_});
    // A negative width would become a huge size_t in the memcpy below.
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(bits_ + static_cast<size_t>(y) * width_ + x0,
                    other.bits_ + static_cast<size_t>(y) * other.width_ + x0,
                    static_cast<size_t>(x1 - x0) * 4);
}

void Canvas::Show(HDC target, RECT rect) const
{
    // Finishes GDI calls still batched on this thread before the pixels are copied.
    GdiFlush();
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dc_,
           rect.left, rect.top, SRCCOPY);
}
