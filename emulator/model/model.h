// The emulated host's drawing model: one open drawing with two frames, its segments and
// elements, and the host's numbered result lists.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

constexpr int kFigureFrame = 1;
constexpr int kTitleFrame = 2;
constexpr int kResultListCount = 64;

// Comment kinds 33 to 39 carry size fields at fixed byte offsets of the comment record.
constexpr int kCommentFieldFirst = 96;
constexpr int kCommentFieldLast = 264;
// Where a comment record carries the host's reference to its text.
constexpr int kCommentTextOffset = 272;

enum class ElementKind { Line, Circle, Arc, Point, Polyline, Rectangle, Dimension, Comment };

struct Dimension {
    int kind = 16;
    double measure = 0.0; // the stored value; a live measure follows the points instead
    int mode = 1;         // 1 live, 2 frozen
    std::array<double, 3> charSize = {2.5, 2.5, 1.0};
    std::array<std::array<double, 2>, 2> arrows = {{{3.0, 1.0}, {3.0, 1.0}}};
    std::vector<Vec2> points; // the first two are the measured points, a third places the line
    std::wstring text;        // the text shown in place of the value; empty: the value itself
};

struct Comment {
    int kind = 33;
    std::wstring text;
    Vec2 at;
    double angle = 0.0; // radians
    int placement = 0;
    std::array<double, 4> charSize = {2.5, 2.5, 0.0, 5.0}; // height, width, spacing, line step
    std::map<int, double> fields; // kind-specific doubles by byte offset of the record
};

// A value held on the heap and copied deeply, so that elements stay small for plain geometry.
template <typename T>
class Boxed {
public:
    Boxed() = default;
    explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other)
    {
        p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    T* get() const { return p_.get(); }
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    std::unique_ptr<T> p_;
};

// One element. Geometry by kind:
//   line      g = x1, y1, x2, y2
//   circle    g = cx, cy, r
//   arc       g = cx, cy, x1, y1, x2, y2, r (counter-clockwise from the first end point)
//   point     g = x, y
//   polyline  points (two or more vertices)
//   rectangle points (four corners)
struct Element {
    int id = 0;
    ElementKind kind = ElementKind::Line;
    int style = 0; // line style number, 0 when none was given
    std::array<double, 7> g = {};
    std::vector<Vec2> points;
    Boxed<Dimension> dimension;
    Boxed<Comment> comment;
};

struct Segment {
    int id = 0;
    int type = 0;  // 0 figure, 1 dimension, 2 comment
    int frame = kFigureFrame;
    bool transient = false;
    std::vector<int> attributes;
    std::vector<Element> elements;
    std::optional<std::wstring> source; // the file it was inserted from
};

struct Drawing {
    double scale = 1.0;      // frame 1
    double frameScale = 1.0; // frame 2
    std::array<Vec2, 2> origins; // by frame - 1
    Vec2 paper = {420.0, 297.0};
    Vec2 display;
    std::optional<std::array<double, 4>> zoom;
    int currentFrame = kFigureFrame;
    std::wstring path;
    bool modified = false;
    std::map<int, Segment> segments; // the permanent segments by number, in creation order
    // The preview (transient) segments by number, apart from the drawing's own so that the host
    // drops them before every event without a walk of the drawing. Never saved; a dump shows
    // them among the others in number order. What a view draws over the drawing.
    std::map<int, Segment> previews;
};

// --- the open drawing -------------------------------------------------------------------------

Drawing& Open();
// Replaces the open drawing (loading, a new drawing).
void ReplaceOpen(Drawing drawing);

Segment* FindSegment(int id);
// The element with that number in the open drawing, or nullptr.
Element* FindElement(int id, Segment** owner = nullptr);
// Element number of the element that follows id in its segment, or -1.
int NextElementId(int id);

// Adds a segment to the open drawing (the number is given here) and returns it; a transient one
// goes to the previews.
Segment& AddSegment(Segment segment);
// Appends an element (numbered here) to a segment of the open drawing.
Element& AddElement(Segment& segment, Element element);
void DeleteSegment(int id);
// Drops the previews; costs what they hold, whatever the size of the drawing.
void DropTransientSegments();

// Numbers that are never reused while the process lives, so that a number held too long never
// names something else.
int NewSegmentId();
int NewElementId();
// Gives the elements of the segments new numbers in their order, the numbers as many calls of
// NewElementId would give; a big drawing's on several threads.
void NumberElements(const std::vector<Segment*>& segments);

// --- changes, for the drawing window ---------------------------------------------------------

// What changed in the permanent segments since the window last asked: the segments made, edited
// or deleted, by number, or everything (a drawing replaced, a scale or an origin changed).
struct Changes {
    bool everything = false;
    std::vector<int> segments; // ascending, each once
};
void NoteSegmentChanged(const Segment& segment);
void NoteEverythingChanged();
// The changes since the last call, which starts a new record.
Changes TakeChanges();

// --- result lists -----------------------------------------------------------------------------

bool ValidList(int list);
std::vector<int>& ResultList(int list);
void ClearAllResultLists();

} // namespace model
