/*
 * Keeps the transcript as a process-wide list of lines under one mutex and hands each new line to
 * an optional sink. Text from LogEntry and VekHostLog is flattened by OneLine first, while LogLine
 * stores what it gets unchanged. Each added line also counts as host work.
 */
#include "transcript.h"
#include "work_count.h"

#include "protocol/host_protocol_api.h"

#include <deque>
#include <mutex>

namespace {

std::mutex g_mutex;
// A deque never moves its elements, so a line's characters stay where they are until cleared.
std::deque<std::wstring> g_lines;
VekTranscriptSink g_sink = nullptr;

std::wstring OneLine(const wchar_t* text)
{
    std::wstring line;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c == L'\n') line += L"\\n";
        else if (*c == L'\r') line += L"\\r";
        else line += *c;
    }
    return line;
}

} // namespace

void LogLine(const std::wstring& line)
{
    VekTranscriptSink sink;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.push_back(line);
        // The sink is copied under the lock but called after its release: the mutex is not
        // recursive, so a sink that read the transcript would otherwise deadlock.
        sink = g_sink;
    }
    if (sink) sink(line.c_str());
    NoteHostWork();
}

void LogEntry(const wchar_t* prefix, const wchar_t* text)
{
    std::wstring line = prefix;
    if (text) line += L": " + OneLine(text);
    LogLine(line);
}

extern "C" {

VEKAPI int VekHostTranscriptCount(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<int>(g_lines.size());
}

VEKAPI const wchar_t* VekHostTranscriptLine(int index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= g_lines.size()) return nullptr;
    return g_lines[index].c_str();
}

VEKAPI void VekHostClearTranscript(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.clear();
}

VEKAPI void VekHostLog(const wchar_t* line)
{
    LogLine(OneLine(line ? line : L""));
}

VEKAPI void VekHostSetTranscriptSink(VekTranscriptSink sink)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = sink;
}

}
