// The composition dialog in the host stand-in: opened by the end button from the plug-in's own
// resources, worked through its real controls and file dialog, and remembered between sessions.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/drawing_fixture.h"
#include "support/session.h"

using testdrawing::AddSegment;
using testdrawing::EmptyDrawing;
using testdrawing::Json;
using testdrawing::Rectangle;

namespace {

const std::wstring kNoDrawing = L"box: 도면을 선택하셔야 합니다.";

Json Sheet()
{
    Json d = EmptyDrawing();
    AddSegment(d, 1, 0, Json::array({Rectangle(0, 0, 100, 50)}));
    AddSegment(d, 2, 0, Json::array({Rectangle(0, 0, 30, 10)}));
    return d;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

class DialogSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_key::DeleteKey();
        for (const char* name : {"d/host.pls", "d/a.pls", "d/b.pls", "d/c.pls", "d/d.pls"}) host.WriteJson(name, Sheet());
    }
    void TearDown() override { settings_key::DeleteKey(); }

    HostCase host;
};

} // namespace

TEST_F(DialogSession, ChoicesAreHandedOverInListOrderAndRememberedForTheNextSession)
{
    SessionResult first = host.Run(
        "open d/host.pls\nstart\nend\n"
        "dialog add d/a.pls d/b.pls d/c.pls d/d.pls\n"
        "dialog select 0 2\ndialog delete-selected\n"
        "dialog dir 1\ndialog arrange 0\ndialog policy 1\ndialog ok\n"
        "point 0 0\npoint 500 0\n");
    ASSERT_EQ(first.exitCode, 0) << first.Report();
    // Manual placement asks for the drawings left in the list, in its order.
    int b = first.Find(L"prompt: 배치원점지시[b.pls]");
    ASSERT_GE(b, 0) << first.Report();
    EXPECT_GE(first.Find(L"prompt: 배치원점지시[d.pls]", b), 0) << first.Report();
    EXPECT_EQ(first.Find(L"prompt: 배치원점지시[a.pls]"), -1);
    EXPECT_EQ(first.Find(L"prompt: 배치원점지시[c.pls]"), -1);
    EXPECT_TRUE(first.Has(L"done"));

    EXPECT_EQ(settings_key::GetString(L"ARRANGE"), std::wstring(L"0"));
    EXPECT_EQ(settings_key::GetString(L"DIR"), std::wstring(L"1"));
    EXPECT_EQ(settings_key::GetString(L"m_isFigureFirst"), std::wstring(L"1"));
    EXPECT_TRUE(SamePath(settings_key::GetString(L"FolderName").value_or(L""), host.Path("d")));

    // The next session opens with those settings: OK without touching anything places manually
    // again.
    SessionResult second = host.Run(
        "open d/host.pls\nstart\nend\n"
        "dialog add d/c.pls\ndialog ok\n"
        "point 0 0\n");
    ASSERT_EQ(second.exitCode, 0) << second.Report();
    EXPECT_TRUE(second.Has(L"prompt: 배치원점지시[c.pls]")) << second.Report();
    EXPECT_TRUE(second.Has(L"done"));
    EXPECT_EQ(settings_key::GetString(L"ARRANGE"), std::wstring(L"0"));
    EXPECT_EQ(settings_key::GetString(L"DIR"), std::wstring(L"1"));
    EXPECT_EQ(settings_key::GetString(L"m_isFigureFirst"), std::wstring(L"1"));
}

TEST_F(DialogSession, FirstOpeningStoresDefaultsAndCancelStoresNothingElse)
{
    SessionResult run = host.Run(
        "open d/host.pls\nstart\nend\n"
        "dialog add d/a.pls\ndialog arrange 0\ndialog policy 2\ndialog cancel\n"
        "end\ndialog ok\n");
    ASSERT_EQ(run.exitCode, 0) << run.Report();
    // The second opening had an empty list again: OK with it ends the command.
    EXPECT_TRUE(run.Has(kNoDrawing)) << run.Report();
    EXPECT_TRUE(run.Has(L"done"));
    EXPECT_EQ(settings_key::GetString(L"ARRANGE"), std::wstring(L"1"));
    EXPECT_EQ(settings_key::GetString(L"DIR"), std::wstring(L"0"));
    EXPECT_EQ(settings_key::GetString(L"FolderName"), std::wstring(L"C:\\"));
    EXPECT_EQ(settings_key::GetString(L"m_isFigureFirst"), std::wstring(L"0"));
}

TEST_F(DialogSession, AnActionTheDialogDoesNotAllowStopsTheSessionAtItsLine)
{
    settings_key::SetString(L"ARRANGE", L"0");
    SessionResult run = host.Run("open d/host.pls\nstart\nend\ndialog dir 1\ndialog ok\n", {}, 120000);
    EXPECT_EQ(run.exitCode, 1) << run.Report();
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.output.find(L"line 4"), std::wstring::npos) << run.Report();
    EXPECT_NE(run.output.find(L"disabled"), std::wstring::npos) << run.Report();
    // Nothing was saved.
    EXPECT_EQ(settings_key::GetString(L"DIR"), std::wstring(L"0"));
}

namespace {

// A path below the case's root of exactly `length` characters: a folder of 200 characters and a
// drawing name that fills the rest.
std::string PathOfLength(const HostCase& host, size_t length)
{
    std::string root = Utf8FromWide(host.Root());
    std::string folder = root + "\\" + std::string(200 - root.size() - 1, 'f');
    return folder + "\\" + std::string(length - folder.size() - 1 - 4, 'a') + ".pls";
}

// A sheet that the preparation saves again in place: its figure frame is off (0, 0).
Json ShiftedSheet()
{
    Json d = Sheet();
    testdrawing::SetOrigin(d, 1, 5, 5);
    return d;
}

const std::wstring kTooLong = L"box: 선택한 파일의 경로가 한계초과(259자 이하)입니다.\\n다음 파일은 추가하지 않았습니다.\\n";

} // namespace

// The system's file dialog hands back a longer path cut to 259 characters (and crashes on much
// longer ones): the batch takes only the file picked, and never a file of the cut name.
TEST_F(DialogSession, PathsAtTheSystemsLimitAreTakenWholeOrRefused)
{
    enum class Expect { Listed, Refused, Crash };
    struct Case {
        size_t length;
        bool cutNameExists; // a drawing whose path is the picked one cut to 259 characters
        Expect expect;
    } cases[] = {
        {258, false, Expect::Listed},
        {259, false, Expect::Listed},
        {260, true, Expect::Refused},
        {260, false, Expect::Refused},
        {261, true, Expect::Refused},
        {300, true, Expect::Crash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.cutNameExists ? " with the cut name present" : ""));
        HostCase run;
        run.WriteJson("host.pls", Sheet());
        std::string picked = PathOfLength(run, c.length);
        std::string cut = picked.substr(0, 259);
        run.WriteJson(picked, ShiftedSheet());
        if (c.cutNameExists) run.WriteJson(cut, ShiftedSheet());
        std::string pickedBefore = run.ReadText(picked), cutBefore = run.ReadText(cut);
        ASSERT_FALSE(pickedBefore.empty());

        SessionResult session = run.Run(
            "open host.pls\nstart\nend\ndialog add \"" + picked + "\"\ndialog arrange 0\ndialog policy 0\ndialog ok\n" +
                (c.expect == Expect::Listed ? "point 0 0\n" : ""),
            {}, 120000);
        std::wstring name = WideFromUtf8(picked.substr(picked.rfind('\\') + 1));
        switch (c.expect) {
        case Expect::Listed:
            ASSERT_EQ(session.exitCode, 0) << session.Report();
            EXPECT_TRUE(session.Has(L"prompt: 배치원점지시[" + name + L"]")) << session.Report();
            EXPECT_TRUE(session.Has(L"done"));
            // Normalised in place, as every picked source is under this policy.
            EXPECT_NE(run.ReadText(picked), pickedBefore);
            break;
        case Expect::Refused:
            ASSERT_EQ(session.exitCode, 0) << session.Report();
            EXPECT_TRUE(session.Has(kTooLong + WideFromUtf8(cut))) << session.Report();
            // The list stayed empty.
            EXPECT_TRUE(session.Has(kNoDrawing)) << session.Report();
            EXPECT_TRUE(session.Starting(L"prompt: 배치원점지시").empty());
            break;
        case Expect::Crash:
            EXPECT_EQ(session.exitCode, 1) << session.Report();
            EXPECT_FALSE(session.timedOut);
            EXPECT_NE(session.output.find(L"line 4 (dialog add"), std::wstring::npos) << session.Report();
            // Under wine the fault reaches the driver's crash filter in most runs; in the others it
            // is caught inside the system, the file dialog stays open and stalls, and the driver
            // reports that instead. Either way the session ends with the line named, no hang.
            EXPECT_TRUE(session.output.find(L"the file dialog crashed") != std::wstring::npos ||
                        session.output.find(L"the file dialog did not close") != std::wstring::npos)
                << session.Report();
            break;
        }
        // Neither the file picked (unless it was taken) nor the one of the cut name was touched.
        if (c.expect != Expect::Listed) {
            EXPECT_EQ(run.ReadText(picked), pickedBefore);
            EXPECT_EQ(run.ReadText(cut), cutBefore);
        }
    }
}
