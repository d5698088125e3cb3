// Dim, Cmt: dimensions and comments.
#include <cmath>
#include <cstring>

#include "host/VekLib.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/text.h"

using model::ElementKind;
using model::Open;

namespace {

// Null both when there is no such element and when it is of another kind, so callers need a single
// test. Callers that change the dimension also ask for owner, which Changed needs.
model::Dimension* FindDimension(int element, model::Segment** owner = nullptr)
{
    model::Element* e = model::FindElement(element, owner);
    return e && e->kind == ElementKind::Dimension ? e->dimension.get() : nullptr;
}

model::Comment* FindComment(int element, model::Segment** owner = nullptr)
{
    model::Element* e = model::FindElement(element, owner);
    return e && e->kind == ElementKind::Comment ? e->comment.get() : nullptr;
}

// The setters test their input with this before they compare or store it. A stored NaN would
// differ even from itself, so setting the same values again would count as a change.
bool AllFinite(const double* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// A change to an element of a segment; previews do not make the drawing modified.
void Changed(const model::Segment* owner, bool changed)
{
    if (changed && !owner->transient) {
        Open().modified = true;
        model::NoteSegmentChanged(*owner);
    }
}

// Copies the bytes instead of casting the pointer, so the offset needs no alignment and no
// aliasing rule is broken.
double DoubleAt(const VekCommentRecord* record, int offset)
{
    double v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

void ToRecord(const model::Comment& c, VekCommentRecord* record)
{
    std::memset(record, 0, sizeof *record);
    record->kind = c.kind;
    record->x = c.at.x;
    record->y = c.at.y;
    record->angle = c.angle;
    record->placement = c.placement;
    for (size_t i = 0; i < 4; ++i)
        record->charSize[i] = c.charSize[i];
    // Only fields present in the map are written; the others keep the zero from the memset above.
    // FromRecord relies on this when it leaves zero fields out.
    for (const auto& [offset, value] : c.fields)
        *VekCmtField(record, static_cast<size_t>(offset)) = value;
    // The record has no room for the string itself, only for a 32-bit reference that FromRecord
    // can resolve again.
    int32_t text = model::TextReference(c.text);
    std::memcpy(reinterpret_cast<unsigned char*>(record) + model::kCommentTextOffset, &text,
                sizeof text);
}

// The comment a record describes. Its text is the one the record refers to, or `text` when it
// refers to none. False for a record the model cannot hold.
bool FromRecord(const VekCommentRecord* record, const std::wstring& text, model::Comment& c)
{
    if (record->kind < VEK_ELEMENT_COMMENT || record->kind > 39)
        return false;
    c.kind = record->kind;
    c.at = model::Vec2{record->x, record->y};
    c.angle = record->angle;
    c.placement = record->placement;
    for (size_t i = 0; i < 4; ++i)
        c.charSize[i] = record->charSize[i];
    // The map holds just the fields that are not zero, keyed by their byte offset in the record.
    // The loop goes in steps of 8, the size of a double.
    c.fields.clear();
    for (int offset = model::kCommentFieldFirst; offset <= model::kCommentFieldLast; offset += 8) {
        double v = DoubleAt(record, offset);
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // Tests the bit pattern, not the value: +0.0 has no bits set and is left out, while -0.0
        // has its sign bit set and is kept, so it survives a round trip through ToRecord.
        if (bits != 0)
            c.fields[offset] = v;
    }
    int32_t reference;
    std::memcpy(&reference,
                reinterpret_cast<const unsigned char*>(record) + model::kCommentTextOffset,
                sizeof reference);
    const std::wstring* referenced = model::ReferencedText(reference);
    c.text = referenced ? *referenced : text;

    // IsFinite takes an element, so a copy of the comment is wrapped in one for the test. By now c
    // is filled even if the answer is false; callers must then discard it.
    model::Element probe;
    probe.kind = ElementKind::Comment;
    probe.comment = model::Boxed<model::Comment>(c);
    return model::IsFinite(probe);
}

// Compares everything that FromRecord fills in. A member added to the comment record's conversion
// must be added here too, or amending it alone would not mark the drawing as modified.
bool SameComment(const model::Comment& a, const model::Comment& b)
{
    return a.kind == b.kind && a.text == b.text && a.at.x == b.at.x && a.at.y == b.at.y &&
           a.angle == b.angle && a.placement == b.placement && a.charSize == b.charSize &&
           a.fields == b.fields;
}

} // namespace

extern "C" {

VEKAPI int VekDimGetDimension(int element, VekDimensionRecord* record)
{
    const model::Dimension* d = FindDimension(element);
    if (!d || !record)
        return VEK_FAILURE;
    // Of the record only kind is filled in; the rest reads as zero.
    std::memset(record, 0, sizeof *record);
    record->kind = d->kind;
    return VEK_OK;
}

// On success the result is the dimension's measure mode, not VEK_OK; the value itself comes back
// through measure.
VEKAPI int VekDimGetMeasure(int element, double* measure)
{
    const model::Dimension* d = FindDimension(element);
    if (!d || !measure)
        return VEK_FAILURE;
    *measure = model::MeasureOf(*d);
    return d->mode;
}

VEKAPI int VekDimSetMeasure(int element, int mode, double measure)
{
    model::Segment* owner = nullptr;
    model::Dimension* d = FindDimension(element, &owner);
    if (!d || (mode != VEK_MEASURE_LIVE && mode != VEK_MEASURE_FROZEN) || !std::isfinite(measure))
        return VEK_FAILURE;
    // Must come before the assignments, as it compares the old values with the new. Setting what
    // is already there leaves the drawing unmodified. The other setters follow the same order.
    Changed(owner, d->mode != mode || d->measure != measure);
    d->mode = mode;
    d->measure = measure;
    return VEK_OK;
}

// Arrows are numbered from 1 for the caller but stored from 0: arrow 2 is arrows[1].
VEKAPI int VekDimGetArrow(int element, int arrow, VekArrowRecord* record)
{
    const model::Dimension* d = FindDimension(element);
    if (!d || !record || (arrow != 1 && arrow != 2))
        return VEK_FAILURE;
    std::memset(record, 0, sizeof *record);
    record->size1 = d->arrows[static_cast<size_t>(arrow - 1)][0];
    record->size2 = d->arrows[static_cast<size_t>(arrow - 1)][1];
    return VEK_OK;
}

VEKAPI int VekDimSetArrow(int element, int arrow, const VekArrowRecord* record)
{
    model::Segment* owner = nullptr;
    model::Dimension* d = FindDimension(element, &owner);
    if (!d || !record || (arrow != 1 && arrow != 2) || !std::isfinite(record->size1) ||
        !std::isfinite(record->size2))
        return VEK_FAILURE;
    std::array<double, 2> sizes = {record->size1, record->size2};
    // A reference into the dimension, so the assignment below changes the model itself.
    std::array<double, 2>& current = d->arrows[static_cast<size_t>(arrow - 1)];
    Changed(owner, current != sizes);
    current = sizes;
    return VEK_OK;
}

VEKAPI int VekDimGetCharSize(int element, VekDimCharSize* sizes)
{
    const model::Dimension* d = FindDimension(element);
    if (!d || !sizes)
        return VEK_FAILURE;
    for (size_t i = 0; i < 3; ++i)
        sizes->size[i] = d->charSize[i];
    return VEK_OK;
}

VEKAPI int VekDimSetCharSize(int element, const VekDimCharSize* sizes)
{
    model::Segment* owner = nullptr;
    model::Dimension* d = FindDimension(element, &owner);
    // All three sizes are tested before any is stored, so a refused call changes nothing.
    if (!d || !sizes || !AllFinite(sizes->size, 3))
        return VEK_FAILURE;
    std::array<double, 3> values = {sizes->size[0], sizes->size[1], sizes->size[2]};
    Changed(owner, d->charSize != values);
    d->charSize = values;
    return VEK_OK;
}

VEKAPI int VekCmtGetComment(int element, VekCommentRecord* record)
{
    const model::Comment* c = FindComment(element);
    if (!c || !record)
        return VEK_FAILURE;
    ToRecord(*c, record);
    return VEK_OK;
}

// Returns the new element's number on success, not VEK_OK. There is no earlier text to fall back
// on, so a record without a text reference gives a comment with empty text.
VEKAPI int VekCmtCreateNormal(int segment, const VekCommentRecord* record)
{
    model::Segment* s = model::FindSegment(segment);
    model::Comment c;
    if (!s || !record || !FromRecord(record, std::wstring(), c))
        return VEK_FAILURE;
    model::Element element;
    element.kind = ElementKind::Comment;
    element.comment = model::Boxed<model::Comment>(std::move(c));
    Changed(s, true);
    return model::AddElement(*s, std::move(element)).id;
}

// Replaces the whole comment, not single fields: a field left at zero in the record is dropped. To
// change one thing, start from the record VekCmtGetComment gives. Only the text survives when the
// record refers to none.
VEKAPI int VekCmtAmendComment(int element, const VekCommentRecord* record)
{
    model::Segment* owner = nullptr;
    model::Comment* current = FindComment(element, &owner);
    model::Comment c;
    // The record is converted into a separate comment, so a refused one leaves the current comment
    // as it was.
    if (!current || !record || !FromRecord(record, current->text, c))
        return VEK_FAILURE;
    Changed(owner, !SameComment(*current, c));
    *current = std::move(c);
    return VEK_OK;
}

// Reads four doubles from charSize, so the caller's array must hold that many; dimensions have
// three sizes.
VEKAPI int VekCmtSetCharSize(int element, const double* charSize)
{
    model::Segment* owner = nullptr;
    model::Comment* c = FindComment(element, &owner);
    if (!c || !charSize || !AllFinite(charSize, 4))
        return VEK_FAILURE;
    std::array<double, 4> values = {charSize[0], charSize[1], charSize[2], charSize[3]};
    Changed(owner, c->charSize != values);
    c->charSize = values;
    return VEK_OK;
}

} // extern "C"
