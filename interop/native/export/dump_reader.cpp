/*
 * Reads the drawing's outer object key by key and hands a frame's segments to the visitor while
 * later text is still unread. read() takes the top level, frame() one frame, and segments() uses
 * runs parsed ahead by DumpParts or reads on the calling thread; both ways pass through hand_on(),
 * which numbers the segments. The scales must stand before the frames, and a frame's number and
 * origin before its segments. Some checks come after the last frame, so a Decline may follow
 * segments already handed on.
 */
#include "dump_reader.h"

#include "dump_parts.h"
#include "dump_values.h"
#include "segment_reader.h"

namespace {

class Reader {
public:
    Reader(JsonCursor& json, DumpVisitor& visitor, size_t threads, size_t piece)
        : json_(json), visitor_(visitor), threads_(threads), piece_(piece) {}

    DumpHead read() {
        bool format = false, version = false, frames = false;
        json_.object([&](const std::string& key) {
            if (key == "format") {
                format = json_.string() == "vek-drawing";
            } else if (key == "version") {
                double v = integer(json_.number());
                version = v == 2 || v == 3;
            } else if (key == "scale" || key == "frameScale") {
                double v = json_.number();
                if (!(v > 0))
                    throw Decline("a positive number was expected");
                (key == "scale" ? head_.scale : head_.frame_scale) = v;
            } else if (key == "paper") {
                std::vector<double> v;
                numbers(json_, v, 2);
                if (!(v[0] > 0 && v[1] > 0))
                    throw Decline("a paper size was expected");
            } else if (key == "view") {
                view();
            } else if (key == "frames") {
                // head_ starts with zero scales, so this shows whether both were read; the visitor
                // gets head_ with each run.
                if (!(head_.scale > 0 && head_.frame_scale > 0))
                    throw Decline("frames before the scales");
                json_.list([&] { frame(); });
                frames = true;
            } else if (key == "path") {
                json_.string();
            } else if (key == "modified") {
                json_.boolean();
            } else if (key == "currentFrame") {
                json_.number();
            } else {
                throw Decline("a key the tool does not read");
            }
        });
        if (!json_.at_end())
            throw Decline("text after the value");
        // The format and version may stand after the frames, so a missing or wrong one is known
        // only here, by its flag left false.
        if (!format || !version || !frames)
            throw Decline("not a drawing file");
        return head_;
    }

private:
    void view() {
        json_.object([&](const std::string& key) {
            double xy[2];
            if (key == "display") {
                point(json_, xy);
            } else if (key == "zoom") {
                if (!json_.null()) {
                    std::vector<double> v;
                    numbers(json_, v, 4);
                }
            } else {
                throw Decline("a key the tool does not read");
            }
        });
    }

    void frame() {
        int number = 0;
        bool has_origin = false, has_segments = false;
        double origin[2] = {0.0, 0.0};
        json_.object([&](const std::string& key) {
            if (key == "frame") {
                double v = integer(json_.number());
                if (v != 1 && v != 2)
                    throw Decline("frame 1 or 2 was expected");
                number = static_cast<int>(v);
                // Only 1 and 2 get here, so number indexes seen_ and segments_ directly; their
                // entry 0 is unused.
                if (seen_[number])
                    throw Decline("a frame is given twice");
                seen_[number] = true;
            } else if (key == "origin") {
                point(json_, origin);
                has_origin = true;
            } else if (key == "segments") {
                if (number == 0 || !has_origin)
                    throw Decline("segments before the frame's number and origin");
                segments(number, origin);
                has_segments = true;
            } else {
                throw Decline("a key the tool does not read");
            }
        });
        if (!has_segments)
            throw Decline("a frame has segments");
    }

    // The list of a frame's segments, as JsonCursor::list() reads a list: the runs read ahead
    // where they begin where the last read ended, the rest read here in pieces.
    void segments(int frame, const double origin[2]) {
        json_.take('[');
        if (json_.peek() == ']') {
            json_.take(']');
            return;
        }
        const char* at = json_.here();
        // Lives for one frame's list; its destruction waits for runs still being read, also when a
        // Decline passes through.
        DumpParts parts(at, json_.end(), threads_);
        for (;;) {
            DumpParts::Part part;
            bool list_ends;
            if (parts.take(at, part)) {
                hand_on(frame, origin, part.read);
                // The run was parsed with a cursor of its own, so json_ still stands at its
                // beginning and must be moved to its end.
                json_.seek(part.end);
                list_ends = part.list_ends;
            } else {
                SegmentsRead read;
                SegmentReader reader(json_, read);
                reader.in_pieces(piece_, [&](SegmentsRead& piece) {
                    hand_on(frame, origin, piece);
                });
                // The limit is the beginning of the next run read ahead, so that take() may match
                // there; what remains after the last piece is handed on below.
                list_ends = reader.read(parts.next()) == SegmentReader::ListEnd;
                hand_on(frame, origin, read);
            }
            if (list_ends)
                break;
            at = json_.here();
        }
        json_.take(']');
    }

    void hand_on(int frame, const double origin[2], SegmentsRead& read) {
        // A segment read in pieces is opened only in its first, so the later ones keep its number:
        // opened true, false, true gives 1, 1, 2.
        for (SegmentsRead::Segment& segment : read.segments)
            segment.number = segment.opened ? ++segments_[frame] : segments_[frame];
        visitor_.segments(frame, origin, head_, read);
    }

    JsonCursor& json_;
    DumpVisitor& visitor_;
    size_t threads_;
    size_t piece_;
    DumpHead head_;
    bool seen_[3] = {false, false, false};
    int segments_[3] = {0, 0, 0};
};

}  // namespace

DumpHead read_dump(JsonCursor& json, DumpVisitor& visitor, size_t threads, size_t piece) {
    return Reader(json, visitor, threads, piece).read();
}
