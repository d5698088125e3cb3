/*
 * Reads a DXF file's bytes into a Document and throws Declined at what falls outside the form it
 * takes. read_document compares the section marks and finds the units in the raw bytes, then hands
 * the tags to a Reader, whose read() goes through the sections in file order and checks them with
 * a method for each. ENTITIES and OBJECTS wait until all sections are seen, since they use the
 * handles that tables() collects. BLOCKS is checked at once against the block names, so a file
 * with blocks ahead of its TABLES is declined. The sets hold views of the tags' text, which must
 * outlive the Reader.
 */
#include "dxf_document.h"

#include "decline.h"

#include <cstdlib>
#include <set>
#include <unordered_set>

namespace {

// The lines of the file that are word, as the Python import counts the lines of a section's
// start and end.
size_t lines_of(const std::string& data, std::string_view word) {
    size_t n = 0;
    for (size_t at = data.find(word); at != std::string::npos; at = data.find(word, at + 1)) {
        size_t after = at + word.size();
        // The word has to fill its line: "\nSECTION\r\n" counts, while a word with blanks before
        // it, on the first line of the file or at its very end without a line break does not.
        // after is at most data.size(), where compare still works and finds no match.
        if (at > 0 && data[at - 1] == '\n' &&
            (data.compare(after, 1, "\n") == 0 || data.compare(after, 2, "\r\n") == 0))
            ++n;
    }
    return n;
}

// The $INSUNITS the file states, found in its bytes as the Python import finds it (the first
// "$INSUNITS", "70", value lines); 0 where none.
long stated_units(const std::string& data) {
    auto blanks = [&](size_t& i) {
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) ++i;
    };
    // Steps over a line's end, with or without a carriage return, and returns false where
    // something else stands there; the callers then drop this occurrence.
    auto line_end = [&](size_t& i) {
        if (i < data.size() && data[i] == '\r') ++i;
        if (i >= data.size() || data[i] != '\n') return false;
        ++i;
        return true;
    };
    // An occurrence not followed by the "70" and value lines is passed over and the search goes on
    // behind it. The lines "$INSUNITS", " 70", "     4" give 4.
    for (size_t at = data.find("$INSUNITS"); at != std::string::npos;
         at = data.find("$INSUNITS", at + 1)) {
        size_t i = at + 9;
        blanks(i);
        if (!line_end(i)) continue;
        blanks(i);
        if (data.compare(i, 2, "70") != 0) continue;
        i += 2;
        blanks(i);
        if (!line_end(i)) continue;
        blanks(i);
        size_t first = i;
        if (i < data.size() && (data[i] == '-' || data[i] == '+')) ++i;
        size_t digits = i;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9') ++i;
        if (i == digits) continue;
        // Four digits at most also keep strtol below far from overflow.
        if (i - digits > 4) throw Declined("units out of range");
        // Starts at the sign, if there is one, and stops at the first character that is no digit;
        // the rest of the line is not looked at.
        return std::strtol(data.c_str() + first, nullptr, 10);
    }
    return 0;
}

// Serves one read(), which moves the document out. The tags must end with (0, EOF), as the scans
// here run to the next tag of code 0 without testing for the end of the vector.
class Reader {
public:
    explicit Reader(const std::vector<Tag>& tags) : tags_(tags) {}

    Document read();

private:
    // The index of the next tag of code 0, which begins the following object or ends the section;
    // from at up to there is one object.
    size_t object_end(size_t at) const {
        size_t i = at + 1;
        while (tags_[i].code != 0) ++i;
        return i;
    }
    void header(size_t begin, size_t end);
    void tables(size_t begin, size_t end);
    void blocks(size_t begin, size_t end);
    void entities(size_t begin, size_t end);
    void handles(size_t begin, size_t end);
    void objects(size_t begin, size_t end);

    const std::vector<Tag>& tags_;
    Document doc_;
    std::string version_;
    std::string model_handle_, paper_handle_;
    bool model_found_ = false, paper_found_ = false;
    // handles_ is shared by all the sections, so that a handle used in two of them is found;
    // block_records_ has the handles of block records only, for the layouts to be checked against.
    std::unordered_set<std::string_view> handles_, block_records_;
    // In upper case, as blocks() looks them up.
    std::set<std::string> block_names_;
};

Document Reader::read() {
    std::set<std::string_view> sections;
    size_t entities_begin = 0, entities_end = 0, objects_begin = 0, objects_end = 0;
    size_t i = 0;
    while (!(tags_[i].code == 0 && tags_[i].value == "EOF")) {
        if (tags_[i].code != 0 || tags_[i].value != "SECTION" || tags_[i + 1].code != 2)
            throw Declined("not a section");
        std::string_view name = tags_[i + 1].value;
        if (!sections.insert(name).second) throw Declined("a section twice");
        size_t begin = i + 2, end = begin;
        // Stops at SECTION and EOF too, so that a missing ENDSEC is noticed here and does not
        // swallow the next section.
        while (!(tags_[end].code == 0 &&
                 (tags_[end].value == "ENDSEC" || tags_[end].value == "SECTION" ||
                  tags_[end].value == "EOF")))
            ++end;
        if (tags_[end].value != "ENDSEC") throw Declined("a section without its end");
        if (name == "HEADER") {
            // Not passed to handles(): a code 5 in the header is a variable's value, such as that
            // of $HANDSEED, and not an object's own handle.
            header(begin, end);
        } else if (name == "TABLES") {
            tables(begin, end);
            // Runs after tables(), which has by then checked the structure; both go over the same
            // tags.
            handles(begin, end);
        } else if (name == "BLOCKS") {
            blocks(begin, end);
            handles(begin, end);
        } else if (name == "ENTITIES") {
            // Only the range is kept here, because the entities are read with the layout handles,
            // which may not be known yet.
            entities_begin = begin;
            entities_end = end;
            handles(begin, end);
        } else if (name == "OBJECTS") {
            objects_begin = begin;
            objects_end = end;
            handles(begin, end);
        } else if (name != "CLASSES" && name != "THUMBNAILIMAGE") {
            // CLASSES and THUMBNAILIMAGE pass without being read; any other name declines the
            // file.
            throw Declined("an unknown section");
        }
        i = end + 1;
    }
    for (const char* needed : {"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
        if (!sections.count(needed)) throw Declined("a section missing");
    // From here on both handles are set, as objects() and entities() need.
    if (!model_found_ || !paper_found_) throw Declined("no layout block records");
    objects(objects_begin, objects_end);
    entities(entities_begin, entities_end);
    // doc_ is a member and would be copied without the move.
    return std::move(doc_);
}

// Variables as ezdxf's header reader takes them: a name (9, $NAME) and one value, a point's
// coordinates together.
void Reader::header(size_t begin, size_t end) {
    for (size_t i = begin; i < end;) {
        // The test for i + 1 comes before the look at the next tag, so a name at the end of the
        // section is declined rather than paired with ENDSEC.
        if (tags_[i].code != 9 || tags_[i].value.empty() || tags_[i].value[0] != '$' ||
            i + 1 >= end || tags_[i + 1].code == 9)
            throw Declined("a header variable out of order");
        std::string_view name = tags_[i].value;
        const Tag& value = tags_[i + 1];
        i += 2;
        // A point takes two or three tags: after $EXTMIN with codes 10, 20 and 30, the 20 is
        // stepped over here and the 30, being 10 + 20, by the next line.
        if (is_point_code(value.code)) {
            ++i;
            if (i < end && tags_[i].code == value.code + 20) ++i;
        }
        if (name == "$ACADVER") {
            if (value.code != 1 || !version_.empty()) throw Declined("a version not handled");
            version_ = std::string(value.value);
        }
    }
    static const std::set<std::string> versions = {"AC1015", "AC1018", "AC1021",
                                                   "AC1024", "AC1027", "AC1032"};
    // A header without $ACADVER leaves version_ empty and is declined here as well.
    if (!versions.count(version_)) throw Declined("a version other than R2000 to R2018");
}

// Every object with its handle first and its application data ((102, {NAME) ... (102, })) closed,
// every handle once, each a number ezdxf's entity database takes (hexadecimal, not 0).
void Reader::handles(size_t begin, size_t end) {
    bool in_data = false;
    for (size_t i = begin; i < end; ++i) {
        if (tags_[i].code == 0) {
            if (in_data) throw Declined("application data without its end");
            // TABLE and ENDTAB are exempt, since a table has its name first and its end has no
            // handle. 105 is accepted beside 5 because DXF uses it for the handle of a DIMSTYLE
            // entry.
            if (tags_[i].value != "TABLE" && tags_[i].value != "ENDTAB" &&
                (i + 1 >= end || (tags_[i + 1].code != 5 && tags_[i + 1].code != 105)))
                throw Declined("an object without its handle first");
        }
        if (tags_[i].code == 102) {
            std::string_view value = tags_[i].value;
            bool opens = value.size() > 1 && value[0] == '{';
            // One comparison catches two cases: a group opened inside another, and a closing tag
            // with no group open. The second part declines a value that is neither an opening nor
            // a plain "}".
            if (opens == in_data || (!opens && value != "}"))
                throw Declined("application data out of order");
            in_data = opens;
        }
        if (tags_[i].code != 5 && tags_[i].code != 105) continue;
        std::string_view handle = tags_[i].value;
        // Sixteen hexadecimal digits are 64 bits.
        if (handle.empty() || handle.size() > 16 || handle == "0" ||
            handle.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            throw Declined("a handle not handled");
        if (!handles_.insert(handle).second) throw Declined("a handle twice");
    }
    // The last object has no tag of code 0 after it within the section, so an open group has to be
    // caught here.
    if (in_data) throw Declined("application data without its end");
}

// The tables, each of its own kind of entries, as ezdxf reads them.
void Reader::tables(size_t begin, size_t end) {
    std::string_view table;
    std::set<std::string_view> tables;
    for (size_t i = begin; i < end;) {
        // Can only fail for the first tag of the section; later rounds start at an object_end,
        // which has code 0.
        if (tags_[i].code != 0) throw Declined("a table out of order");
        size_t next = object_end(i);
        std::string_view type = tags_[i].value;
        const Tag *name = nullptr, *linetype = nullptr, *handle = nullptr;
        // An entry's name and values in its own subclass, after the symbol table record's,
        // where ezdxf reads them.
        size_t own = i + 1;
        // Entries must have exactly two subclass markers. For a layer these are
        // AcDbSymbolTableRecord and then its own, and own ends up just after the second. TABLE and
        // ENDTAB have no such demand, and own stays at their first tag.
        if (type != "TABLE" && type != "ENDTAB") {
            int markers = 0;
            for (size_t t = i + 1; t < next; ++t) {
                if (tags_[t].code != 100) continue;
                ++markers;
                if (markers == 1 && tags_[t].value != "AcDbSymbolTableRecord")
                    throw Declined("a table entry out of order");
                own = t + 1;
            }
            if (markers != 2) throw Declined("a table entry out of order");
        }
        for (size_t t = i + 1; t < next; ++t) {
            int code = tags_[t].code;
            // The handle is taken from anywhere in the object, but a name or linetype only from
            // own on; a tag of the same code before that is ignored.
            const Tag** slot = code == 5                ? &handle
                               : t >= own && code == 2 ? &name
                               : t >= own && code == 6 ? &linetype
                                                       : nullptr;
            if (!slot) continue;
            // A second value is declined, so no choice between two has to be made.
            if (*slot) throw Declined("a table entry with a value twice");
            *slot = &tags_[t];
        }
        static const std::set<std::string_view> known = {
            "LAYER", "LTYPE", "APPID", "DIMSTYLE", "STYLE", "UCS", "VIEW", "VPORT",
            "BLOCK_RECORD"};
        if (type == "TABLE") {
            // The name must directly follow TABLE, no other table may be open, and each known kind
            // may come once.
            if (!name || tags_[i + 1].code != 2 || !table.empty() || !known.count(name->value) ||
                !tables.insert(name->value).second)
                throw Declined("a table not handled");
            table = name->value;
        } else if (type == "ENDTAB") {
            if (table.empty()) throw Declined("a table's end without its start");
            // An empty table means that none is open, so an entry standing outside the tables
            // fails the test of its type below.
            table = std::string_view();
        } else if (!name || type != table) {
            throw Declined("a table entry not handled");
        } else if (type == "LAYER") {
            std::string key = upper(name->value);
            // A layer without a linetype gets the same name that the drawing builder falls back
            // to.
            std::string value = linetype ? std::string(linetype->value) : "CONTINUOUS";
            if (!doc_.layer_linetypes.emplace(key, value).second)
                throw Declined("a layer twice");
        } else if (type == "BLOCK_RECORD") {
            if (!handle) throw Declined("a block record without a handle");
            // The handle serves the layouts in objects(), the name the blocks in blocks().
            block_records_.insert(handle->value);
            block_names_.insert(upper(name->value));
            std::string key = upper(name->value);
            // Compared in full, so a further paper space such as *Paper_Space0 is an ordinary
            // block record here.
            if (key == "*MODEL_SPACE") {
                if (model_found_) throw Declined("two model spaces");
                model_found_ = true;
                model_handle_ = std::string(handle->value);
            } else if (key == "*PAPER_SPACE") {
                if (paper_found_) throw Declined("two paper spaces");
                paper_found_ = true;
                paper_handle_ = std::string(handle->value);
            }
        }
        i = next;
    }
    if (!table.empty()) throw Declined("a table without its end");
}

// The entries (3, key) (350 or 360, handle) of a dictionary's own subclass.
std::vector<std::pair<std::string_view, std::string_view>> dictionary(
    const std::vector<Tag>& tags, size_t begin, size_t end) {
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    size_t t = begin;
    while (t < end && tags[t].code != 100) ++t;
    // begin is the dictionary's own tag of code 0; its handle, owner and application data before
    // the first subclass marker are skipped.
    if (t == end || tags[t].value != "AcDbDictionary") throw Declined("a dictionary out of order");
    for (++t; t < end; ++t) {
        // These codes are single values of the dictionary itself and not part of an entry.
        if (tags[t].code == 280 || tags[t].code == 281) continue;
        if (tags[t].code != 3 || t + 1 >= end ||
            (tags[t + 1].code != 350 && tags[t + 1].code != 360))
            throw Declined("a dictionary out of order");
        entries.emplace_back(tags[t].value, tags[t + 1].value);
        // Steps over the handle, and the loop over to the next key; a second subclass marker is
        // therefore met as a key and declined.
        ++t;
    }
    return entries;
}

// The layouts of the root dictionary's ACAD_LAYOUT, each of a block record of the tables, the
// one named Model of model space's; or, as LibreCAD writes, no layouts at all, which ezdxf
// makes.
void Reader::objects(size_t begin, size_t end) {
    std::map<std::string_view, std::pair<size_t, size_t>> objects;  // by handle
    std::vector<std::string_view> layouts;
    for (size_t i = begin; i < end;) {
        size_t next = object_end(i);
        // The first object of the section is taken as the root dictionary.
        if (i == begin && tags_[i].value != "DICTIONARY") throw Declined("no root dictionary");
        if (i + 1 < next && tags_[i + 1].code == 5)
            objects.emplace(tags_[i + 1].value, std::make_pair(i, next));
        // Only whether there are any layouts matters, so it is enough to note the type.
        if (tags_[i].value == "LAYOUT") layouts.push_back(tags_[i].value);
        i = next;
    }
    std::string_view layout_dictionary;
    // An empty section has no root dictionary to read and is taken like one without layouts.
    if (begin < end)
        for (const auto& [key, handle] : dictionary(tags_, begin, object_end(begin)))
            if (key == "ACAD_LAYOUT") {
                if (!layout_dictionary.empty()) throw Declined("two layout dictionaries");
                layout_dictionary = handle;
            }
    if (layout_dictionary.empty()) {
        if (!layouts.empty()) throw Declined("layouts outside the layout dictionary");
        return;
    }
    auto found = objects.find(layout_dictionary);
    if (found == objects.end() || tags_[found->second.first].value != "DICTIONARY")
        throw Declined("no layout dictionary");
    std::set<std::string> names;
    bool model = false;
    for (const auto& [key, handle] : dictionary(tags_, found->second.first, found->second.second)) {
        // The entry must lead to a LAYOUT object, and two names differing only in case count as
        // the same.
        auto layout = objects.find(handle);
        if (layout == objects.end() || tags_[layout->second.first].value != "LAYOUT" ||
            !names.insert(upper(key)).second)
            throw Declined("a layout not handled");
        const Tag* record = nullptr;
        int markers = 0;
        for (size_t t = layout->second.first + 1; t < layout->second.second; ++t) {
            const Tag& tag = tags_[t];
            if (tag.code == 100) {
                ++markers;
                if (tag.value != (markers == 1 ? "AcDbPlotSettings" : "AcDbLayout") ||
                    markers > 2)
                    throw Declined("a layout out of order");
            }
            // Only a 330 after the AcDbLayout marker names the block record; one before it, such
            // as the object's owner, is passed over.
            if (markers != 2 || tag.code != 330) continue;
            if (record) throw Declined("a layout with a value twice");
            record = &tag;
        }
        if (!record || !block_records_.count(record->value))
            throw Declined("a layout without its block record");
        if (upper(key) == "MODEL") {
            // The layout named Model must point at the record that tables() found for
            // *Model_Space, else the entities read as model space would belong to another layout.
            if (record->value != model_handle_) throw Declined("a model layout not of model space");
            model = true;
        }
    }
    // Besides the model layout there must be at least one more.
    if (names.size() < 2 || !model) throw Declined("no model layout");
}

// Blocks without content, each of a block record, as BLOCK (its name in its own subclass)
// and ENDBLK.
void Reader::blocks(size_t begin, size_t end) {
    // Says whether a BLOCK waits for its ENDBLK. The two must alternate, so an entity between
    // them, a second BLOCK or a lone ENDBLK ends in the last branch.
    bool open = false;
    for (size_t i = begin; i < end;) {
        size_t next = object_end(i);
        std::string_view type = tags_[i].value;
        if (type == "BLOCK" && !open) {
            int markers = 0;
            const Tag* name = nullptr;
            for (size_t t = i + 1; t < next; ++t) {
                if (tags_[t].code == 100) {
                    ++markers;
                    if (tags_[t].value != (markers == 1 ? "AcDbEntity" : "AcDbBlockBegin"))
                        throw Declined("a block out of order");
                } else if (tags_[t].code == 2 && markers == 2) {
                    if (name) throw Declined("a block with two names");
                    name = &tags_[t];
                }
            }
            // The names come from tables(), and both sides are in upper case, so the spelling may
            // differ in case.
            if (markers != 2 || !name || !block_names_.count(upper(name->value)))
                throw Declined("a block without its block record");
            open = true;
        } else if (type == "ENDBLK" && open) {
            open = false;
        } else {
            throw Declined("a block with content");
        }
        i = next;
    }
    if (open) throw Declined("a block without its end");
}

// Runs last in read(), with both layout handles set. Objects are handed to read_entity whole, and
// the results keep the file's order, which the builder follows when it fills its segments.
void Reader::entities(size_t begin, size_t end) {
    for (size_t i = begin; i < end;) {
        if (tags_[i].code != 0) throw Declined("an entity out of order");
        size_t next = object_end(i);
        doc_.modelspace.push_back(read_entity(tags_, i, next, {model_handle_, paper_handle_}));
        i = next;
    }
}

}  // namespace

Document read_document(const std::string& data) {
    // A section without its end is a note of the Python import's: it takes such a file.
    if (lines_of(data, "SECTION") != lines_of(data, "ENDSEC"))
        throw Declined("sections without their end");
    // header() checks the form of the variables but keeps only the version, so the units come from
    // the bytes and are set on the document after the Reader is done.
    long stated = stated_units(data);
    std::vector<Tag> tags = read_tags(data);
    // tags is a local that lives to the end of the function, as the Reader holds a reference to it
    // and views into it.
    Document doc = Reader(tags).read();
    doc.insunits = stated;
    return doc;
}
