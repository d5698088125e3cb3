// Writes a composed sheet of drawings like the examples, for the window's tests and its input
// benchmark: window_sheet_writer.exe COUNT PATH [COLUMNS]. Drawing i lies in column i % COLUMNS
// (37 unless given) and row i / COLUMNS of cells 450 x 320 mm, all in frame 1 at 1:1 as a composition leaves them. The file is
// written a drawing at a time, so that a sheet of 999 drawings needs little memory.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

constexpr double kCellWidth = 450.0;
constexpr double kCellHeight = 320.0;

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int count = argc >= 3 ? static_cast<int>(std::wcstol(argv[1], nullptr, 10)) : 0;
    const int columns = argc == 4 ? static_cast<int>(std::wcstol(argv[3], nullptr, 10)) : 37;
    if (argc < 3 || argc > 4 || count <= 0 || columns <= 0) {
        std::fprintf(stderr, "usage: window_sheet_writer.exe COUNT PATH [COLUMNS]\n");
        return 2;
    }
    FILE* out = _wfopen(argv[2], L"wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %ls\n", argv[2]);
        return 1;
    }
    Json head = EmptyDrawing();
    head.erase("frames");
    std::string text = head.dump();
    text.pop_back(); // the closing brace: the frames follow
    std::fputs(text.c_str(), out);
    std::fputs(",\"frames\":[{\"frame\":1,\"origin\":[0.0,0.0],\"segments\":[", out);
    bool first = true;
    for (int i = 0; i < count; ++i) {
        Json one = EmptyDrawing();
        AddSheetLikeContent(one, i, (i % columns) * kCellWidth, -(i / columns) * kCellHeight);
        for (const Json& segment : FrameOf(one, 1)["segments"]) {
            if (!first) std::fputc(',', out);
            first = false;
            std::fputs(segment.dump().c_str(), out);
        }
    }
    std::fputs("]},{\"frame\":2,\"origin\":[0.0,0.0],\"segments\":[]}]}\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
