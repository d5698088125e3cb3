#include "support/drawing_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "model/host_drawing_api.h"

namespace testdrawing {
namespace {

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

std::wstring SafeName(const std::string& name)
{
    std::wstring safe;
    for (char c : name)
        safe += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<wchar_t>(c) : L'_';
    return safe;
}

std::wstring SamePathForm(const std::wstring& path)
{
    std::wstring form = path;
    for (wchar_t& c : form)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return form;
}

Json NumberList(std::initializer_list<double> values)
{
    Json list = Json::array();
    for (double v : values)
        list.push_back(v);
    return list;
}

} // namespace

TestFolder::TestFolder()
{
    static int made = 0;
    std::wstring name = L"tilomer-test";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += L"-" + SafeName(test->test_suite_name()) + L"-" + SafeName(test->name());
    name += L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    path_ = TempFolder() + L"\\" + name;
    RemoveTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr))
        ADD_FAILURE() << "cannot create the test folder " << Utf8(path_);
}

TestFolder::~TestFolder()
{
    RemoveTree(path_);
}

std::wstring TestFolder::File(const std::wstring& name) const
{
    return path_ + L"\\" + name;
}

Json EmptyDrawing(double scale, double frameScale)
{
    return Json{{"format", "vek-drawing"},
                {"version", 3},
                {"scale", scale},
                {"frameScale", frameScale},
                {"frames",
                 Json::array({Json{{"frame", 1}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}},
                              Json{{"frame", 2}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}}})}};
}

Json& FrameOf(Json& drawing, int frame)
{
    for (Json& f : drawing["frames"])
        if (f.value("frame", 0) == frame)
            return f;
    drawing["frames"].push_back(Json{{"frame", frame}, {"origin", {0.0, 0.0}}, {"segments", Json::array()}});
    return drawing["frames"].back();
}

void SetOrigin(Json& drawing, int frame, double x, double y)
{
    FrameOf(drawing, frame)["origin"] = NumberList({x, y});
}

Json& AddSegment(Json& drawing, int frame, int type, Json elements, Json attributes)
{
    Json segment = Json{{"type", type}, {"elements", std::move(elements)}};
    if (!attributes.empty())
        segment["attributes"] = std::move(attributes);
    Json& segments = FrameOf(drawing, frame)["segments"];
    segments.push_back(std::move(segment));
    return segments.back();
}

Json Line(double x1, double y1, double x2, double y2)
{
    return Json{{"line", NumberList({x1, y1, x2, y2})}};
}

Json Circle(double cx, double cy, double r)
{
    return Json{{"circle", NumberList({cx, cy, r})}};
}

Json Arc(double cx, double cy, double x1, double y1, double x2, double y2, double r)
{
    return Json{{"arc", NumberList({cx, cy, x1, y1, x2, y2, r})}};
}

Json PointElement(double x, double y)
{
    return Json{{"point", NumberList({x, y})}};
}

Json Rectangle(double x1, double y1, double x2, double y2)
{
    return Json{{"rectangle", NumberList({x1, y1, x2, y2})}};
}

Json Dimension(int kind, Json a, Json b, Json at, int mode, double measure)
{
    return Json{{"dimension",
                 Json{{"kind", kind},
                      {"measure", measure},
                      {"mode", mode},
                      {"charSize", NumberList({2.5, 2.5, 1.0})},
                      {"arrows", Json::array({NumberList({3.0, 1.0}), NumberList({3.0, 1.0})})},
                      {"points", Json::array({std::move(a), std::move(b), std::move(at)})}}}};
}

Json Comment(const std::string& text, double x, double y, double height, double step)
{
    return Json{{"comment",
                 Json{{"kind", 33},
                      {"text", text},
                      {"at", NumberList({x, y})},
                      {"angle", 0.0},
                      {"placement", 0},
                      {"charSize", NumberList({height, height, 0.0, step})}}}};
}

void AddBenchmarkContent(Json& d)
{
    for (int s = 0; s < 25; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) {
            double x = s * 10.0 + k;
            elements.push_back(k % 10 == 0 ? Circle(x, k, 3.0) : Line(x, 0, x + 5, k));
        }
        AddSegment(d, 1, 0, elements);
    }
    for (int c = 0; c < 20; ++c) {
        AddSegment(d, 1, 2, Json::array({Comment("note " + std::to_string(c), c * 12.0, -20.0)}));
        AddSegment(d, 1, 1, Json::array({Dimension(16, {c * 10.0, 0.0}, {c * 10.0 + 10, 0.0}, {c * 10.0 + 5, -5.0})}));
    }
    for (int s = 0; s < 5; ++s) {
        Json elements = Json::array();
        for (int k = 0; k < 100; ++k) elements.push_back(Line(k, s * 5.0, k + 1, s * 5.0 + 5));
        AddSegment(d, 2, 0, elements);
        AddSegment(d, 2, 2, Json::array({Comment("title " + std::to_string(s), 0, s * 5.0)}));
    }
}

void WriteDrawing(const std::wstring& path, const Json& drawing)
{
    std::string text = drawing.dump(2);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write " << Utf8(path);
        return;
    }
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        ADD_FAILURE() << "cannot write " << Utf8(path);
    CloseHandle(file);
}

void OpenDrawing(const std::wstring& path)
{
    if (VekHostOpenDrawing(path.c_str()) != 0)
        ADD_FAILURE() << "the host cannot open " << Utf8(path);
}

void OpenDrawing(const std::wstring& path, const Json& drawing)
{
    WriteDrawing(path, drawing);
    OpenDrawing(path);
}

Json DumpDrawing()
{
    std::wstring path = TempFolder() + L"\\tilomer-dump-" + std::to_wstring(GetCurrentProcessId()) +
                        L".json";
    if (VekHostDumpDrawing(path.c_str()) != 0) {
        ADD_FAILURE() << "the host cannot dump the open drawing";
        return Json();
    }
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
    }
    DeleteFileW(path.c_str());
    Json dump = Json::parse(text, nullptr, false);
    if (dump.is_discarded()) {
        ADD_FAILURE() << "the dump is not JSON";
        return Json();
    }
    return dump;
}

std::vector<Json> DumpSegments(const Json& dump, int frame)
{
    std::vector<Json> segments;
    if (!dump.contains("frames"))
        return segments;
    for (const Json& f : dump["frames"]) {
        int number = f.value("frame", 0);
        if (frame != 0 && number != frame)
            continue;
        for (Json s : f["segments"]) {
            s["frame"] = number;
            segments.push_back(std::move(s));
        }
    }
    return segments;
}

std::vector<Json> SegmentsFromSource(const Json& dump, const std::wstring& source, int frame)
{
    std::vector<Json> found;
    for (Json& s : DumpSegments(dump, frame)) {
        bool match = source.empty()
                         ? !s.contains("source") || s["source"].is_null()
                         : s.contains("source") && s["source"].is_string() &&
                               SamePathForm(Wide(s["source"].get<std::string>())) ==
                                   SamePathForm(source);
        if (match)
            found.push_back(std::move(s));
    }
    return found;
}

std::vector<Json> SegmentsOfType(const Json& dump, int type, int frame)
{
    std::vector<Json> found;
    for (Json& s : DumpSegments(dump, frame))
        if (s.value("type", -1) == type)
            found.push_back(std::move(s));
    return found;
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, nullptr);
    return bytes;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

} // namespace testdrawing
