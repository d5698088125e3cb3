// dxf-import [--scale S] [--units CODE] [--force-units CODE] [--as-title]
//            [--title-layer NAME]... -- FILE...
// Imports each DXF file as interop/dxf_import.py would and writes to the standard output, file
// after file, either a line of its entity counts and the drawing's outline as JSON
// ({"written": {...}, "skipped": {...}, "outline": {...}}) and a line of the drawing file's
// text, or a line "null" for a file it declines. One run for many files spares each its
// start and its memory's first use. Exit code 2: a wrong command line; 3: the output could not
// be written.

#include "decline.h"
#include "drawing_builder.h"
#include "dxf_document.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int UNWRITTEN = 3, USAGE = 2;
// Files larger than this (a million lines take about 180 MB) are left to the Python import,
// which refuses them by its limits; the tool's tags of one take about four times its size.
constexpr off_t LARGEST_FILE = off_t(128) << 20;

std::string read_file(const char* path) {
    // Not waiting on a FIFO: only a regular file is read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw Declined("cannot be opened");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > LARGEST_FILE) {
        close(fd);
        throw Declined("not a regular file of a usable size");
    }
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = read(fd, &data[done], data.size() - done);
        if (n <= 0) {
            close(fd);
            throw Declined("cannot be read");
        }
        done += static_cast<size_t>(n);
    }
    char extra;
    bool grown = read(fd, &extra, 1) > 0;
    close(fd);
    if (grown) throw Declined("the file grew while read");
    return data;
}

void append_counts(std::string& out, const Counts& counts) {
    out += '{';
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i) out += ',';
        out += '"' + counts[i].first + "\":" + std::to_string(counts[i].second);
    }
    out += '}';
}

bool parse_number(const char* text, double& value) {
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parse_code(const char* text, long& value) {
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && value >= 0;
}

bool write_all(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// The lines of one file: its counts and outline, its drawing; "null" when declined.
std::string imported_lines(const char* path, const ImportOptions& options) {
    try {
        std::string data = read_file(path);
        Imported imported = build_drawing(read_document(data), options);
        std::string out = "{\"written\":";
        append_counts(out, imported.written);
        out += ",\"skipped\":";
        append_counts(out, imported.skipped);
        out += ",\"outline\":" + imported.outline + "}\n";
        out += imported.drawing;
        out += '\n';
        return out;
    } catch (const Declined& declined) {
        std::fprintf(stderr, "dxf-import: %s: declined: %s\n", path, declined.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "dxf-import: %s: declined: out of memory\n", path);
    }
    return "null\n";
}

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string option = argv[i];
        bool has_value = i + 1 < argc;
        if (option == "--as-title") {
            options.as_title = true;
        } else if (option == "--scale" && has_value && parse_number(argv[i + 1], options.scale)) {
            options.scale_given = true;
            ++i;
        } else if (option == "--units" && has_value && parse_code(argv[i + 1], options.units)) {
            ++i;
        } else if (option == "--force-units" && has_value &&
                   parse_code(argv[i + 1], options.force_units)) {
            ++i;
        } else if (option == "--title-layer" && has_value) {
            options.title_layers.insert(upper(argv[++i]));
        } else {
            std::fprintf(stderr, "dxf-import: wrong option %s\n", argv[i]);
            return USAGE;
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: dxf-import [options] -- FILE...\n");
        return USAGE;
    }
    // The memory of one file kept for the next, not given back and taken again page by page.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    for (++i; i < argc; ++i)
        if (!write_all(imported_lines(argv[i], options))) return UNWRITTEN;
    return std::fflush(stdout) == 0 ? 0 : UNWRITTEN;
}
