// Writes a composed sheet of drawings like the examples, for the window's tests and its input
// benchmark: window_sheet_writer.exe COUNT PATH [COLUMNS]. Drawing i lies in column i % COLUMNS
// (37 unless given) and row i / COLUMNS of cells 450 x 320 mm, all in frame 1 at 1:1 as a
// composition leaves them (testdrawing::WriteComposedSheet).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "support/sheet_like.h"

int wmain(int argc, wchar_t** argv)
{
    const int count = argc >= 3 ? static_cast<int>(std::wcstol(argv[1], nullptr, 10)) : 0;
    const int columns = argc == 4 ? static_cast<int>(std::wcstol(argv[3], nullptr, 10)) : 37;
    if (argc < 3 || argc > 4 || count <= 0 || columns <= 0) {
        std::fprintf(stderr, "usage: window_sheet_writer.exe COUNT PATH [COLUMNS]\n");
        return 2;
    }
    if (!testdrawing::WriteComposedSheet(argv[2], count, columns)) {
        std::fprintf(stderr, "cannot write %ls\n", argv[2]);
        return 1;
    }
    return 0;
}
