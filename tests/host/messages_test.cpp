// Messages of the plug-in as the transcript shows them.
#include "protocol/host_protocol_api.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

TEST(Messages, EachKindIsLoggedInOrderOnOneLine)
{
    VekHostClearTranscript();
    VekMsgPutMessage(L"배치시작점지시 :");
    VekMsgPutCursorMessage(L"기준점");
    VekMsgPutErrorMessage(L"도면을 표시할수 없습니다.");
    VekDlgMessageBox(L"첫째 줄\n둘째 줄");
    VekMsgPutMessage(L"");
    // The line break in the box text is written as a backslash and an n, which keeps one message
    // on one transcript line. An empty message is still logged, as its prefix alone.
    EXPECT_EQ(VekHostTranscript(), (Lines{L"prompt: 배치시작점지시 :", L"cursor: 기준점",
                                          L"error: 도면을 표시할수 없습니다.",
                                          L"box: 첫째 줄\\n둘째 줄", L"prompt: "}));
}

TEST(Messages, ClearEmptiesTheTranscriptAndTheSinkSeesNewLines)
{
    // Static, because the sink is a captureless lambda and can reach no ordinary local. Hence the
    // explicit clear for repeated runs.
    static Lines seen;
    seen.clear();
    VekMsgPutMessage(L"before");
    VekHostClearTranscript();
    EXPECT_EQ(VekHostTranscriptCount(), 0);
    EXPECT_EQ(VekHostTranscriptLine(0), nullptr);

    VekHostSetTranscriptSink([](const wchar_t* line) { seen.push_back(line); });
    VekHostLog(L"startup: 0");
    VekDlgMessageBox(L"a\r\nb");
    // Without a sink lines still go to the transcript, so "after" appears there and not in seen.
    VekHostSetTranscriptSink(nullptr);
    VekMsgPutMessage(L"after");

    EXPECT_EQ(seen, (Lines{L"startup: 0", L"box: a\\r\\nb"}));
    EXPECT_EQ(VekHostTranscript(), (Lines{L"startup: 0", L"box: a\\r\\nb", L"prompt: after"}));
}

} // namespace
