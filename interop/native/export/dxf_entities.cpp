// dxf-entities DUMP OUT DIMENSIONS --owner H --first-handle H --text-style NAME
//              [--linetype N=NAME]... [--spill-text PATH --spill-index PATH] [--parent PID]
// Writes the entities of the drawing file or dump DUMP to OUT as the DXF export writes them
// (interop/dxf_export.py), handles from --first-handle (hex) up, and prints what the export
// needs to go on (JSON): the next handle, the scales, the figure frame's scale, the origins of
// the frames read, the layers in the order they were first used. The dimensions, which the
// export makes in Python, are left out of OUT and written to DIMENSIONS, a JSON line each:
// where in OUT it goes, its frame, segment and element numbers, its frame's origin, its layer
// and its text in DUMP. The summary also has what compose's drawing list reads of a dump
// (interop/compose_list.py Sheet): each frame's box and each source's, in frame coordinates.
// With --spill-*, the segments for the plot (interop/plot_sheets.py, its spill): the text of
// each segment with a box, and an index of them (the count, the offsets of the texts, their
// frames and their boxes on paper, column by column). A frame's segments are read ahead in runs
// by a thread per core (dump_parts.h) and handed on in file order; the entities' text is made by
// a worker thread per core, a batch of elements each (entity_batches.h); the dump's pages are
// given back once written. Exits with 3, having printed why on stderr, for a drawing it does not
// write; the export then writes it in Python.

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "dump_reader.h"
#include "entity_batches.h"
#include "entity_text.h"
#include "layer_names.h"
#include "python_repr.h"
#include "segment_box.h"

namespace {

const int DECLINED = 3;
// Elements a worker thread makes the text of at a time, and the most worker threads.
const size_t BATCH_ELEMENTS = 8192;
const int MAX_THREADS = 16;

class Writer : public DumpVisitor {
public:
    Writer(EntityBatches& batches, unsigned long long first_handle)
        : batches_(batches), handle_(first_handle) {}

    void segments(int frame, const double origin[2], const DumpHead& head,
                  SegmentsRead& read) override {
        EntityBatch batch;
        batch.first_handle = handle_;
        size_t dimension = 0;
        for (size_t i = 0; i < read.segments.size(); ++i) {
            const SegmentsRead::Segment& segment = read.segments[i];
            if (segment.opened)
                open(frame, origin, head, segment.source);
            if (batch.runs.empty() ? segment.elements_end > 0
                                   : segment.elements_end > batch.runs.back().end) {
                if (batch.layers.empty() || batch.layers.back() != layer_)
                    batch.layers.push_back(layer_);
                batch.runs.push_back({segment.elements_end, place_, batch.layers.size() - 1});
            }
            for (; dimension < read.dimensions.size() && read.dimensions[dimension].segment == i;
                 ++dimension)
                this->dimension(read.dimensions[dimension], segment.number, batch);
            if (segment.closed) {
                close(segment, batch);
                batch.read_to = segment.end;
            }
        }
        handle_ += read.elements.size();
        batch.elements = std::move(read.elements);
        if (!batch.elements.empty() || !batch.dimensions.empty() || batch.read_to)
            batches_.add(std::move(batch));
    }

    void set_spill(FILE* text, FILE* index) {
        spill_text_ = text;
        spill_index_ = index;
    }

    void write_spill_index() {
        if (!spill_index_)
            return;
        long long count = static_cast<long long>(spill_frames_.size());
        spill_offsets_.push_back(spill_written_);
        bool ok = std::fwrite(&count, sizeof count, 1, spill_index_) == 1 &&
                  std::fwrite(spill_offsets_.data(), sizeof(long long), spill_offsets_.size(),
                              spill_index_) == spill_offsets_.size() &&
                  std::fwrite(spill_frames_.data(), 1, spill_frames_.size(), spill_index_) ==
                      spill_frames_.size();
        for (int i = 0; i < 4 && ok; ++i)
            ok = std::fwrite(spill_boxes_[i].data(), sizeof(double), spill_boxes_[i].size(),
                             spill_index_) == spill_boxes_[i].size();
        if (!ok)
            throw Decline("cannot write the segments");
    }

    std::string summary(const DumpHead& head) const {
        std::string s = "{\"handle\": " + std::to_string(handle_) + ", \"scales\": [";
        append_repr(s, head.scale);
        s += ", ";
        append_repr(s, head.frame_scale);
        s += "], \"figure_scale\": ";
        if (any_)
            append_repr(s, figure_scale_);
        else
            s += "null";
        s += ", \"origins\": {";
        const char* comma = "";
        for (const auto& [frame, xy] : origins_) {
            s += comma + std::string("\"") + std::to_string(frame) + "\": [";
            append_repr(s, xy.first);
            s += ", ";
            append_repr(s, xy.second);
            s += "]";
            comma = ", ";
        }
        s += "}, \"boxes\": {";
        comma = "";
        for (const auto& [frame, box] : frame_boxes_) {
            if (box.empty)
                continue;
            s += comma + std::string("\"") + std::to_string(frame) + "\": " + box_text(box);
            comma = ", ";
        }
        s += "}, \"sources\": {";
        comma = "";
        for (const auto& [frame, sources] : sources_) {
            s += comma + std::string("\"") + std::to_string(frame) + "\": [";
            const char* inner = "";
            for (const auto& [source, box] : sources) {
                s += inner + ("[" + json_string(source)) + ", " + box_text(box) + "]";
                inner = ", ";
            }
            s += "]";
            comma = ", ";
        }
        s += "}, \"spill_sources\": [";
        comma = "";
        for (const auto& [index, source] : spill_sources_) {
            s += comma + ("[" + std::to_string(index)) + ", " + json_string(source) + "]";
            comma = ", ";
        }
        s += "], \"layers\": [";
        comma = "";
        for (const LayerNames::Layer& layer : layers_.layers()) {
            s += comma + ("[" + json_string(layer.source)) + ", " + std::to_string(layer.frame) +
                 ", " + json_string(layer.name) + "]";
            comma = ", ";
        }
        s += "]}\n";
        return s;
    }

private:
    static std::string box_text(const Box& box) {
        if (box.empty)
            return "null";
        std::string s = "[";
        for (double v : {box.x0, box.y0, box.x1, box.y1}) {
            if (s.size() > 1)
                s += ", ";
            append_repr(s, v);
        }
        return s + "]";
    }

    // A segment begins: where its frame goes on paper, its layer.
    void open(int frame, const double origin[2], const DumpHead& head, const std::string& source) {
        figure_scale_ = head.scale;
        place_ = {origin[0], origin[1], frame == 1 ? head.scale : head.frame_scale};
        layer_ = layers_.name(source, frame);
        frame_ = frame;
        source_ = source;
        origins_[frame] = {origin[0], origin[1]};
        any_ = true;
    }

    // A segment ends: its box in its frame's and source's, its text for the plot.
    void close(const SegmentsRead::Segment& segment, EntityBatch& batch) {
        const Box& box = segment.box;
        if (box.empty && source_.empty())
            return;
        frame_boxes_[frame_].add(box);
        if (!source_.empty()) {
            auto& sources = sources_[frame_];
            auto found = source_index_[frame_].emplace(source_, sources.size());
            if (found.second)
                sources.emplace_back(source_, Box());
            sources[found.first->second].second.add(box);
        }
        if (box.empty || !spill_text_)
            return;
        const Place& p = place_;
        double paper[4] = {(box.x0 + p.ox) * p.k, (box.y0 + p.oy) * p.k, (box.x1 + p.ox) * p.k,
                           (box.y1 + p.oy) * p.k};
        if (!source_.empty())
            spill_sources_.emplace_back(spill_frames_.size(), source_);
        spill_offsets_.push_back(spill_written_);
        spill_frames_.push_back(static_cast<signed char>(frame_));
        for (int i = 0; i < 4; ++i)
            spill_boxes_[i].push_back(paper[i]);
        batch.spill.emplace_back(segment.begin, segment.end);
        spill_written_ += static_cast<long long>(segment.end - segment.begin);
    }

    void dimension(const SegmentsRead::Dimension& d, int segment, EntityBatch& batch) {
        // Its place in the text ("at") is put before it when the text is made.
        std::string s = ", \"frame\": " + std::to_string(frame_) +
                        ", \"segment\": " + std::to_string(segment) +
                        ", \"element\": " + std::to_string(d.element) + ", \"origin\": [";
        append_repr(s, place_.ox);
        s += ", ";
        append_repr(s, place_.oy);
        s += "], \"layer\": " + json_string(layer_) +
             ", \"text\": " + json_string(std::string(d.begin, d.end)) + "}\n";
        batch.dimensions.emplace_back(d.before, std::move(s));
    }

    static std::string json_string(const std::string& text) {
        std::string s = "\"";
        char buffer[8];
        for (char c : text) {
            if (c == '"' || c == '\\') {
                s += '\\';
                s += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                s += buffer;
            } else {
                s += c;
            }
        }
        return s + "\"";
    }

    EntityBatches& batches_;
    unsigned long long handle_;
    int frame_ = 1;
    double figure_scale_ = 1.0;
    Place place_{0.0, 0.0, 1.0};
    std::string layer_;
    LayerNames layers_;
    std::map<int, std::pair<double, double>> origins_;
    std::string source_;
    std::map<int, Box> frame_boxes_;
    std::map<int, std::vector<std::pair<std::string, Box>>> sources_;
    std::map<int, std::map<std::string, size_t>> source_index_;
    FILE* spill_text_ = nullptr;
    FILE* spill_index_ = nullptr;
    long long spill_written_ = 0;
    std::vector<long long> spill_offsets_;
    std::vector<signed char> spill_frames_;
    std::vector<double> spill_boxes_[4];
    std::vector<std::pair<size_t, std::string>> spill_sources_;
    bool any_ = false;
};

// The worker threads for the entities' text: a core each this process may run on.
size_t thread_count() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    int count = CPU_COUNT(&cpus);
    return static_cast<size_t>(count < 1 ? 1 : count > MAX_THREADS ? MAX_THREADS : count);
}

int usage() {
    std::fputs("usage: dxf-entities DUMP OUT DIMENSIONS --owner H --first-handle H "
               "--text-style NAME [--linetype N=NAME]... [--spill-text PATH --spill-index PATH] "
               "[--parent PID]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return usage();
    const char* dump = argv[1];
    const char* target = argv[2];
    const char* dimensions_path = argv[3];
    std::string owner, text_style, spill_text, spill_index;
    unsigned long long first_handle = 0;
    std::map<int, std::string> linetypes;
    for (int i = 4; i + 1 < argc; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--owner") {
            owner = value;
        } else if (option == "--first-handle") {
            first_handle = std::strtoull(value.c_str(), nullptr, 16);
        } else if (option == "--text-style") {
            text_style = value;
        } else if (option == "--linetype") {
            size_t equals = value.find('=');
            if (equals == std::string::npos)
                return usage();
            linetypes[std::atoi(value.c_str())] = value.substr(equals + 1);
        } else if (option == "--spill-text") {
            spill_text = value;
        } else if (option == "--spill-index") {
            spill_index = value;
        } else if (option == "--parent") {
            // Ends with the export, however the export ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != std::atoi(value.c_str()))
                return 1;
        } else {
            return usage();
        }
    }
    if ((argc - 4) % 2 != 0 || owner.empty() || text_style.empty() || first_handle == 0 ||
        spill_text.empty() != spill_index.empty())
        return usage();

    int fd = open(dump, O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        std::fprintf(stderr, "dxf-entities: %s: declined: not a regular file with content\n", dump);
        return DECLINED;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) {
        std::fprintf(stderr, "dxf-entities: %s: declined: cannot be mapped\n", dump);
        return DECLINED;
    }
    madvise(map, size, MADV_SEQUENTIAL);
    const char* begin = static_cast<const char*>(map);
    const char* end = begin + size;
    if (size >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;

    FILE* out = std::fopen(target, "wb");
    FILE* dimensions = std::fopen(dimensions_path, "wb");
    if (!out || !dimensions) {
        std::fprintf(stderr, "dxf-entities: %s: declined: cannot be written\n", target);
        return DECLINED;
    }
    FILE* spill[2] = {nullptr, nullptr};
    if (!spill_text.empty()) {
        spill[0] = std::fopen(spill_text.c_str(), "wb");
        spill[1] = std::fopen(spill_index.c_str(), "wb");
        if (!spill[0] || !spill[1]) {
            std::fprintf(stderr, "dxf-entities: %s: declined: cannot be written\n", target);
            return DECLINED;
        }
    }
    EntityText text(owner, linetypes, text_style);
    size_t threads = thread_count();
    // The pages of the dump written are given back: the process holds the parts in flight.
    const long page = sysconf(_SC_PAGESIZE);
    char* released = static_cast<char*>(map);
    EntityBatches batches(text, out, dimensions, spill[0], threads, [&](const char* read_to) {
        char* to = released + (read_to - released) / page * page;
        if (to > released && madvise(released, static_cast<size_t>(to - released),
                                     MADV_DONTNEED) == 0)
            released = to;
    });
    Writer writer(batches, first_handle);
    writer.set_spill(spill[0], spill[1]);
    DumpHead head;
    try {
        JsonCursor json(begin, end);
        head = read_dump(json, writer, threads, BATCH_ELEMENTS);
        batches.finish();
        writer.write_spill_index();
        int closed = std::fclose(out) | std::fclose(dimensions);
        out = dimensions = nullptr;
        for (FILE*& f : spill) {
            if (f)
                closed |= std::fclose(f);
            f = nullptr;
        }
        if (closed != 0)
            throw Decline("cannot write the entities");
    } catch (const Decline& d) {
        batches.stop();
        if (out)
            std::fclose(out);
        if (dimensions)
            std::fclose(dimensions);
        for (FILE* f : spill)
            if (f)
                std::fclose(f);
        std::fprintf(stderr, "dxf-entities: %s: declined: %s\n", dump, d.what());
        return DECLINED;
    }
    std::fputs(writer.summary(head).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
