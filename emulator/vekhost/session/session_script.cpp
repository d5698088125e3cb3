/*
 * Reads a whole script file into checked ScriptLine records, so that a mistake on its last line is
 * found before the first line runs. ReadScript loads the bytes, cuts them at each LF, has
 * EncodingFault check the raw bytes and only then converts them to UTF-16 and hands them to
 * ParseLine. ParseLine splits the words, checks their number against kShapes, reads coordinates
 * and makes paths absolute. The first fault ends the reading with a message that carries the line
 * number.
 */
#include "session_script.h"

#include <windows.h>

#include <cmath>
#include <cwchar>
#include <string_view>

namespace {

// Appends the file to bytes in blocks of up to 4096 bytes. Sharing is for reading only, so the
// open fails while another program holds the file open for writing.
bool ReadBytes(const std::wstring& path, std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return true;
}

// Length of the UTF-8 sequence at the start of bytes, or 0 when it is not UTF-8 (cut short,
// overlong, a surrogate, beyond U+10FFFF).
size_t Utf8Sequence(std::string_view bytes)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned lead = byte(0);
    // C0 and C1 could only begin overlong forms of ASCII, and F5 and above would pass U+10FFFF, so
    // neither counts as a lead byte. The caller must pass at least one byte.
    size_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (size == 0 || size > bytes.size()) return 0;
    for (size_t i = 1; i < size; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // The second byte settles what the lead byte leaves open: E0 80 to 9F and F0 80 to 8F are
    // overlong, ED A0 and above is a surrogate (ED A0 80 would be U+D800), and F4 90 and above
    // lies past U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return size;
}

// Why the bytes of a line (without its line break) are not script text; empty when they are.
std::wstring EncodingFault(std::string_view line)
{
    for (size_t i = 0; i < line.size();) {
        auto at = [&] { return std::to_wstring(i + 1); };
        // ReadScript has already taken off the CR of a CR LF, so a CR found here stands alone,
        // also one at the very end of a file without a final LF.
        if (line[i] == '\r') return L"a line break of CR alone (lines end in LF or CR LF)";
        if (line[i] == '\0') return L"a NUL character at byte " + at() + L" (scripts are UTF-8 text)";
        // This must come before Utf8Sequence, which accepts the mark as an ordinary three-byte
        // character.
        if (line.substr(i, 3) == "\xEF\xBB\xBF")
            return L"a byte-order mark at byte " + at() + L" (only the script's start may have one)";
        size_t size = Utf8Sequence(line.substr(i));
        if (size == 0) return L"byte " + at() + L" is not UTF-8 text (scripts are UTF-8)";
        i += size;
    }
    return L"";
}

std::wstring Wide(std::string_view utf8)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here. The
    // first call below only measures; the second one converts.
    if (utf8.empty()) return L"";
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], size);
    return text;
}

// The text as messages show it: a long text is cut short, so that a huge line does not flood
// the transcript.
std::wstring Shown(const std::wstring& text)
{
    constexpr size_t kShown = 80;
    if (text.size() <= kShown) return text;
    size_t cut = kShown;
    if (text[cut] >= 0xDC00 && text[cut] < 0xE000) --cut; // not inside a surrogate pair
    return text.substr(0, cut) + L"\u2026";
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Splits a line into words: blanks separate, double quotes group, a # that begins a word starts
// a comment. False for an unterminated quote.
bool SplitWords(const std::wstring& line, std::vector<std::wstring>& words)
{
    size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size() || line[i] == L'#') return true;
        std::wstring word;
        // Quoted and bare pieces without a blank between them join into one word: a"b c"d gives
        // "ab cd". A pair of quotes with nothing inside gives an empty word, and a # in mid-word
        // is an ordinary character.
        while (i < line.size() && !IsBlank(line[i])) {
            if (line[i] == L'"') {
                size_t close = line.find(L'"', i + 1);
                if (close == std::wstring::npos) return false;
                word += line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
}

bool ReadNumber(const std::wstring& word, double& value)
{
    // Without this test an empty word would pass as 0, because wcstod would stop at once on the
    // terminator. Otherwise the whole word must be used up, so "12mm" fails at the m.
    if (word.empty()) return false;
    wchar_t* end = nullptr;
    value = wcstod(word.c_str(), &end);
    return *end == L'\0';
}

// The words a command may take after its name; ParseLine relies on these counts when it indexes
// the words.
struct Shape {
    const wchar_t* command;
    int minWords;
    int maxWords; // -1: any number
    bool path;    // the one word is a path
};

const Shape kShapes[] = {
    {L"open", 1, 1, true},  {L"new", 0, 0, false},   {L"touch", 0, 0, false},
    {L"start", 0, 0, false}, {L"end", 0, 0, false},   {L"point", 2, 2, false},
    {L"move", 2, 2, false},  {L"type", 0, -1, false}, {L"dialog", 1, -1, false},
    {L"save", 1, 1, true},  {L"dump", 1, 1, true},   {L"svg", 1, 1, true},
    {L"include", 1, 1, true},
};

// Reads one line into `line`; false with the reason when it cannot be understood.
bool ParseLine(const std::wstring& text, const std::wstring& folder, ScriptLine& line,
               std::wstring& reason)
{
    std::vector<std::wstring> words;
    size_t start = text.find_first_not_of(L" \t");
    std::wstring command = start == std::wstring::npos ? L"" : text.substr(start, text.find_first_of(L" \t", start) - start);
    // Handled before SplitWords, since quotes and # are part of the text to type. "type  a" keeps
    // its second blank in rest, and "type" alone leaves rest empty.
    if (command == L"type") {
        // The rest of the line after one blank, exactly as written.
        size_t after = start + 4;
        line.command = command;
        line.rest = after < text.size() ? text.substr(after + 1) : L"";
        return true;
    }
    if (!SplitWords(text, words)) {
        reason = L"a double quote is not closed";
        return false;
    }
    // A blank or comment line succeeds with an empty command, by which ReadScript knows to drop
    // it.
    if (words.empty()) return true;
    line.command = words.front();
    line.words.assign(words.begin() + 1, words.end());
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (line.command == s.command) shape = &s;
    if (!shape) {
        reason = L"unknown command \"" + Shown(line.command) + L"\"";
        return false;
    }
    int count = static_cast<int>(line.words.size());
    if (count < shape->minWords || (shape->maxWords >= 0 && count > shape->maxWords)) {
        reason = L"wrong number of words for \"" + line.command + L"\"";
        return false;
    }
    if (line.command == L"point" || line.command == L"move") {
        if (!ReadNumber(line.words[0], line.x) || !ReadNumber(line.words[1], line.y)) {
            reason = L"a coordinate is not a number";
            return false;
        }
        // wcstod also accepts "inf" and "nan", and turns an overflow such as 1e999 into infinity.
        if (!std::isfinite(line.x) || !std::isfinite(line.y)) {
            reason = L"a coordinate is not a finite number";
            return false;
        }
    }
    // Each path command takes exactly one word, so words[0] exists here; dialog needs at least
    // one, which covers the test below.
    if (shape->path) line.words[0] = AbsolutePath(line.words[0], folder);
    if (line.command == L"dialog" && line.words[0] == L"add") {
        for (size_t i = 1; i < line.words.size(); ++i) line.words[i] = AbsolutePath(line.words[i], folder);
    }
    return true;
}

} // namespace

std::wstring FolderOf(const std::wstring& path)
{
    // "C:\a.txt" gives "C:" without a backslash; AbsolutePath puts one in when it joins. A bare
    // file name gives ".".
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring FileNameOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring AbsolutePath(const std::wstring& path, const std::wstring& folder)
{
    std::wstring joined = path;
    for (wchar_t& c : joined)
        if (c == L'/') c = L'\\';
    // A drive letter or a leading backslash counts as absolute. The slashes were turned first, so
    // one kind is enough to test.
    bool absolute = (joined.size() >= 2 && joined[1] == L':') || (!joined.empty() && joined[0] == L'\\');
    if (!absolute) joined = folder + L"\\" + joined;
    wchar_t full[MAX_PATH * 4];
    DWORD size = GetFullPathNameW(joined.c_str(), MAX_PATH * 4, full, nullptr);
    // On success the size leaves out the terminator; when the buffer is too small it is the size
    // needed, which fails the second test. Either failure falls back to the joined path.
    return size > 0 && size < MAX_PATH * 4 ? std::wstring(full, size) : joined;
}

bool ReadScript(const std::wstring& path, std::vector<ScriptLine>& lines, std::wstring& error)
{
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
        error = L"cannot read the script " + path;
        return false;
    }
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        error = L"line 1: the script is UTF-16 text (scripts are UTF-8)";
        return false;
    }
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::wstring folder = FolderOf(AbsolutePath(path, L"."));
    size_t begin = 0;
    // With <=, the text after the last LF is a line too, even when empty. "a\nb" has begin at 0, 2
    // and then 4, past its size of 3, so two lines are read.
    for (int number = 1; begin <= text.size(); ++number) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        std::string_view utf8 = text.substr(begin, end - begin);
        // The CR goes only when an LF really follows; at the end of the file it stays and
        // EncodingFault reports it.
        if (end < text.size() && !utf8.empty() && utf8.back() == '\r') utf8.remove_suffix(1);
        begin = end + 1;
        std::wstring fault = EncodingFault(utf8);
        if (!fault.empty()) {
            error = L"line " + std::to_wstring(number) + L": " + fault;
            return false;
        }
        std::wstring raw = Wide(utf8);
        ScriptLine line;
        line.number = number;
        line.text = Shown(raw);
        std::wstring reason;
        if (!ParseLine(raw, folder, line, reason)) {
            error = L"line " + std::to_wstring(number) + L" (" + line.text + L"): " + reason;
            return false;
        }
        // On a later fault the lines gathered so far stay in the vector. An include line is stored
        // like any other; the file it names is not opened here.
        if (!line.command.empty()) lines.push_back(line);
    }
    return true;
}
