// A 32-bit picture in memory that GDI+ and the window's fast paths both draw into, and that the
// window copies to the screen.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <memory>

class Canvas {
public:
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // A picture of that size (at least 1 x 1), white. False when it cannot be made.
    bool Resize(int width, int height);
    int Width() const { return width_; }
    HDC Dc() const { return dc_; }
    // GDI+ drawing into the picture.
    Gdiplus::Graphics& Graphics() { return *graphics_; }

    // Limits every drawing (the fast paths and GDI+) to the rectangle until ClearClip.
    void SetClip(RECT rect);
    void ClearClip();
    // Moves the picture by (dx, dy) pixels; what comes into view is left as it was.
    void Scroll(int dx, int dy);

    void Fill(uint32_t colour);
    void FillRect(int x0, int y0, int x1, int y1, uint32_t colour);
    // Mixes colour into the pixel with weight alpha (0 to 1); outside pixels are left alone.
    void Blend(int x, int y, uint32_t colour, float alpha);
    // An anti-aliased hairline (Xiaolin Wu) for short lines, much faster than a GDI+ pen; with
    // strength below 1 it is lighter.
    void HairLine(float x0, float y0, float x1, float y1, uint32_t colour, float strength = 1.0f);
    // Copies the rectangle (clipped to both pictures) from other at the same place.
    void CopyFrom(const Canvas& other, RECT rect);
    // Puts the rectangle on the device context at the same place.
    void Show(HDC target, RECT rect) const;

private:
    void Release();

    int width_ = 0;
    int height_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
    RECT clip_ = {0, 0, 0, 0};
    std::unique_ptr<Gdiplus::Bitmap> image_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
};
