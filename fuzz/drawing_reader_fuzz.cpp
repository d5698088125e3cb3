// libFuzzer target for the drawing reader. Any text may be refused; a text that is accepted must
// save, and what it saves must reopen and save to the very same text, in the file form and as
// a dump (a dump opens as a drawing).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/drawing_json.h"

namespace {

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "drawing reader fault: %s\n", what);
    std::abort();
}

std::string Saved(const model::Drawing& drawing, bool dump)
{
    std::string text;
    if (!model::WriteDrawingJson(drawing, model::kCurrentFormatVersion, dump, text))
        Fault(dump ? "an accepted drawing cannot be dumped" : "an accepted drawing cannot be saved");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    model::Drawing drawing;
    // The text as the host reads it: a block of exactly its size, with nothing after it.
    if (!model::ParseDrawingJson(std::string_view(reinterpret_cast<const char*>(data), size), drawing))
        return 0;
    const std::string saved = Saved(drawing, false);
    for (bool dump : {false, true}) {
        model::Drawing reopened;
        if (!model::ParseDrawingJson(dump ? Saved(drawing, true) : saved, reopened))
            Fault(dump ? "a dump does not reopen" : "a saved drawing does not reopen");
        if (Saved(reopened, false) != saved)
            Fault(dump ? "a reopened dump saves other text" : "a reopened drawing saves other text");
    }
    return 0;
}
