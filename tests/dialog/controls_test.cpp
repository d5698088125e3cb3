// What the dialog looks like and how its mode, orientation and scale-policy controls behave.
#include "dialog/dialog_fixture.h"

#include <commctrl.h>

#include <cstring>
#include <ostream>

#include "dialog/resource.h"

namespace {

// The position of a text is its policy number: entry 0 is policy 0 and the third text is policy 2.
// The list is compared whole with the combo box, so a reordered entry fails as a changed one does.
const std::vector<std::wstring> kPolicyTexts = {
    L"축척이 다를 경우 표제란에 도형을 맞춥니다.",
    L"축척이 다를 경우 도형의 크기는 바뀌지 않습니다.",
    L"도형프레임으로 전체 이동 후 축척 1로 맞춥니다.",
};

// One control of the dialog template, as the template gives it.
struct TemplateControl {
    int id;
    std::wstring className;
    std::wstring caption;
    DWORD style;
    RECT units; // x, y, width, height in dialog units
    // Lets the template test compare whole vectors of controls. EqualRect compares the four
    // numbers singly, so it serves although right and bottom hold a size here, not an edge.
    bool operator==(const TemplateControl& o) const
    {
        // Window class names do not depend on case.
        return id == o.id && _wcsicmp(className.c_str(), o.className.c_str()) == 0 && caption == o.caption && style == o.style &&
               EqualRect(&units, &o.units);
    }
};

// Used by the test framework to print a control when a comparison fails. The caption appears only
// as its length, because Korean text does not fit a narrow stream.
std::ostream& operator<<(std::ostream& out, const TemplateControl& c)
{
    // Narrowing character by character is enough for the class names in the table, which are plain
    // ASCII.
    std::string className(c.className.begin(), c.className.end());
    // The stream goes back to decimal after the style; otherwise the coordinates behind it would
    // be printed in hexadecimal.
    return out << c.id << " " << className << " (" << c.caption.size() << " characters) style 0x" << std::hex << c.style << std::dec << " at " << c.units.left << ","
               << c.units.top << " " << c.units.right << "x" << c.units.bottom;
}

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// The order matters: one test compares it with the template's order, the other walks the dialog's
// child windows along it. Id -1 occurs several times, so an entry cannot be looked up by id alone.
const std::vector<TemplateControl> kControls = {
    {IDOK, L"Button", L"확인", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, {99, 364, 50, 14}},
    {IDCANCEL, L"Button", L"취소", kChild | BS_PUSHBUTTON | WS_TABSTOP, {171, 364, 50, 14}},
    {IDC_FILE_LIST, L"SysListView32", L"", kChild | LVS_REPORT | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP,
     {11, 125, 298, 227}},
    {IDC_FILE_ADD, L"Button", L"File 추가", kChild | BS_PUSHBUTTON | WS_TABSTOP, {15, 108, 50, 14}},
    {IDC_DELETE_ALL, L"Button", L"전체삭제", kChild | BS_PUSHBUTTON | WS_TABSTOP, {174, 108, 50, 14}},
    {IDC_DELETE_SELECTED, L"Button", L"선택삭제", kChild | BS_PUSHBUTTON | WS_TABSTOP, {123, 108, 50, 14}},
    {-1, L"Button", L"기본설정", kChild | BS_GROUPBOX, {11, 8, 297, 92}},
    {IDC_ARRANGE_MANUAL, L"Button", L"수동배치", kChild | BS_AUTORADIOBUTTON | WS_GROUP, {26, 34, 67, 10}},
    {IDC_ARRANGE_AUTO, L"Button", L"자동배치", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, {26, 48, 69, 10}},
    {IDC_DIR_VERTICAL, L"Button", L"세로배치", kChild | BS_AUTORADIOBUTTON | WS_GROUP, {118, 48, 101, 10}},
    {IDC_DIR_HORIZONTAL, L"Button", L"가로배치", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, {118, 62, 101, 10}},
    {IDC_SCALE_POLICY, L"ComboBox", L"", kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, {95, 80, 203, 44}},
    {-1, L"Static", L"◆. 배치기준", kChild | SS_LEFT | WS_GROUP, {17, 22, 84, 8}},
    {-1, L"Static", L"◆. 축척 우선순위 :", kChild | SS_LEFT | WS_GROUP, {17, 82, 72, 8}},
};

// Reads an extended dialog template.
class TemplateReader {
public:
    // The data is neither copied nor measured: it must outlive the reader, and the caller must not
    // read past its end.
    explicit TemplateReader(const BYTE* data) : p_(data), start_(data) {}
    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    BYTE Byte() { return Take<BYTE>(); }
    // A name or an ordinal; the ordinals of the predefined control classes become their names.
    std::wstring NameOrOrdinal()
    {
        // Looks at the next word without consuming it. 0xFFFF announces an ordinal; anything else
        // is the first character of a text. A single zero word therefore reads as an empty text,
        // which is how a missing menu or class shows.
        if (*reinterpret_cast<const WORD*>(p_) == 0xFFFF) {
            Word();
            static const wchar_t* const classes[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
            WORD ordinal = Word();
            // Ordinal 0x82 gives index 2, "Static". One outside 0x80 to 0x85 stays recognisable as
            // "#" and its decimal number.
            return ordinal >= 0x80 && ordinal <= 0x85 ? classes[ordinal - 0x80] : L"#" + std::to_wstring(ordinal);
        }
        return Text();
    }
    std::wstring Text()
    {
        std::wstring text(reinterpret_cast<const wchar_t*>(p_));
        // The terminating null is skipped too: "Button" takes 7 characters, 14 bytes.
        p_ += (text.size() + 1) * sizeof(wchar_t);
        return text;
    }
    void Skip(size_t bytes) { p_ += bytes; }
    // Rounds the distance from the template's start up to a multiple of 4: offset 26 becomes 28,
    // and 28 stays 28.
    void AlignToDword() { p_ = start_ + ((p_ - start_ + 3) & ~static_cast<ptrdiff_t>(3)); }

private:
    // Copying the bytes makes no demand on the alignment of p_.
    template <class T> T Take()
    {
        T value;
        memcpy(&value, p_, sizeof(T));
        p_ += sizeof(T);
        return value;
    }
    const BYTE* p_;
    const BYTE* start_;
};

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

} // namespace

TEST(DialogTemplate, IsKoreanAndHoldsTheControlsInTabOrder)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_TILOMER),
                                  MAKELANGID(LANG_KOREAN, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr);
    // The resource stays in the module's memory, so nothing has to be released.
    TemplateReader t(static_cast<const BYTE*>(LockResource(LoadResource(module, found))));
    // From here each read moves the reader on. Fields must be read in the layout's order and
    // width, even those whose value is not checked.
    EXPECT_EQ(t.Word(), 1);      // extended template
    EXPECT_EQ(t.Word(), 0xFFFF);
    t.Dword();                   // help id
    EXPECT_EQ(t.Dword(), 0u);    // extended style
    EXPECT_EQ(t.Dword(), static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    WORD count = t.Word();
    EXPECT_EQ(t.Short(), 0);
    EXPECT_EQ(t.Short(), 0);
    EXPECT_EQ(t.Short(), 320);
    EXPECT_EQ(t.Short(), 387);
    EXPECT_EQ(t.NameOrOrdinal(), L"");  // no menu
    EXPECT_EQ(t.NameOrOrdinal(), L"");  // the standard dialog class
    EXPECT_EQ(t.Text(), L"도면일괄합성");
    // The font fields follow only because the style checked above contains DS_SETFONT.
    EXPECT_EQ(t.Word(), 8);             // points
    EXPECT_EQ(t.Word(), 400);           // weight
    EXPECT_EQ(t.Byte(), 0);             // not italic
    EXPECT_EQ(t.Byte(), DEFAULT_CHARSET);
    EXPECT_EQ(t.Text(), L"MS Shell Dlg");

    std::vector<TemplateControl> controls;
    for (WORD i = 0; i < count; ++i) {
        // Each control record starts on a 4-byte boundary, while the texts before it may end
        // between two.
        t.AlignToDword();
        t.Dword(); // help id
        EXPECT_EQ(t.Dword(), 0u);
        TemplateControl c;
        c.style = t.Dword();
        c.units.left = t.Short();
        c.units.top = t.Short();
        c.units.right = t.Short();
        c.units.bottom = t.Short();
        // The id has 32 bits in an extended template; 0xFFFFFFFF becomes the -1 of the table.
        c.id = static_cast<int>(t.Dword());
        c.className = t.NameOrOrdinal();
        c.caption = t.NameOrOrdinal();
        // The inner read takes the byte count of the creation data, then that many bytes are
        // passed over to reach the next record.
        t.Skip(t.Word());
        controls.push_back(c);
    }
    EXPECT_EQ(controls, kControls);
}

TEST_F(DialogTest, ShowsItsControlsWhereTheTemplatePlacesThem)
{
    RunDialog([&](HWND dialog) {
        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        EXPECT_STREQ(caption, L"도면일괄합성");
        RECT client = {}, size = {0, 0, 320, 387};
        GetClientRect(dialog, &client);
        // The conversion uses this dialog's own font, so the expected pixels hold at other font
        // sizes too.
        MapDialogRect(dialog, &size);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        LOGFONTW font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
        EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg");

        // Starts at the first direct child; the dialog manager creates the controls in template
        // order, and the walk follows it.
        HWND control = GetWindow(dialog, GW_CHILD);
        for (const TemplateControl& e : kControls) {
            SCOPED_TRACE(e.id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(GetDlgCtrlID(control), e.id);
            // Unlike the template comparison, this one depends on case.
            EXPECT_EQ(ClassOf(control), e.className);
            // A combo box shows its selected entry as its text.
            if (e.id != IDC_SCALE_POLICY) {
                EXPECT_EQ(TextOf(control), e.caption);
            }
            // The dialog manager converts position and size each on its own.
            RECT units = e.units;
            // With a horizontal base unit of 6, the group box's left 11 gives 17 and its width 297
            // gives 446, a right edge of 463. Converting the edge 308 at once would give 462,
            // hence the comparison of sizes below.
            MapDialogRect(dialog, &units);
            RECT placed = {};
            GetWindowRect(control, &placed);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_EQ(placed.left, units.left);
            EXPECT_EQ(placed.top, units.top);
            EXPECT_EQ(placed.right - placed.left, units.right);
            // A combo box is as high as its edit field; 44 units is the height of its open list.
            if (e.id != IDC_SCALE_POLICY) {
                EXPECT_EQ(placed.bottom - placed.top, units.bottom);
            }
            control = GetWindow(control, GW_HWNDNEXT);
        }
        // No child may be left after the last table entry, so an extra control fails here.
        EXPECT_EQ(control, nullptr);

        HWND list = GetDlgItem(dialog, IDC_FILE_LIST);
        EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_SINGLESEL, 0);
        // Both bits of the mask must be set; other extended styles are not looked at.
        EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & 0x21, 0x21);
        EXPECT_EQ(ColumnTitles(dialog), (std::vector<std::wstring>{L"파일명칭", L"전체경로"}));
        EXPECT_EQ(ListView_GetColumnWidth(list, 0), 150);
        EXPECT_EQ(ListView_GetColumnWidth(list, 1), 300);
        EXPECT_EQ(PolicyEntries(dialog), kPolicyTexts);
        Act(dialog, {L"cancel"});
    });
}

TEST_F(DialogTest, ManualModeGreysTheOrientationAtOnceAndKeepsIt)
{
    DialogOutcome outcome = RunDialog([&](HWND dialog) {
        Act(dialog, {L"dir", L"1"});
        EXPECT_TRUE(Checked(dialog, IDC_DIR_HORIZONTAL));

        Act(dialog, {L"arrange", L"0"});
        EXPECT_TRUE(Checked(dialog, IDC_ARRANGE_MANUAL));
        EXPECT_FALSE(Checked(dialog, IDC_ARRANGE_AUTO));
        EXPECT_FALSE(Enabled(dialog, IDC_DIR_VERTICAL));
        EXPECT_FALSE(Enabled(dialog, IDC_DIR_HORIZONTAL));
        EXPECT_TRUE(Checked(dialog, IDC_DIR_HORIZONTAL));
        // A greyed button cannot be clicked.
        Refused(dialog, {L"dir", L"0"});

        // Going back to automatic frees the buttons with the horizontal choice still made.
        Act(dialog, {L"arrange", L"1"});
        EXPECT_TRUE(Enabled(dialog, IDC_DIR_VERTICAL));
        EXPECT_TRUE(Enabled(dialog, IDC_DIR_HORIZONTAL));
        EXPECT_TRUE(Checked(dialog, IDC_DIR_HORIZONTAL));

        // The dialog is confirmed in manual mode, so the results below show that a greyed
        // orientation is still handed on and stored.
        Act(dialog, {L"arrange", L"0"});
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(outcome.result, IDOK);
    EXPECT_EQ(outcome.arrange, 0);
    EXPECT_EQ(outcome.dir, 1);
    EXPECT_EQ(StoredText(L"ARRANGE"), std::wstring(L"0"));
    EXPECT_EQ(StoredText(L"DIR"), std::wstring(L"1"));
}

TEST_F(DialogTest, ChosenScalePolicyIsHandedOnAndStored)
{
    // Stored before the dialog opens, so confirming it untouched must hand back 1.
    StoreText(L"m_isFigureFirst", L"1");
    DialogOutcome untouched = RunDialog([&](HWND dialog) { Act(dialog, {L"ok"}); });
    EXPECT_EQ(untouched.policy, 1);

    DialogOutcome chosen = RunDialog([&](HWND dialog) {
        Act(dialog, {L"policy", L"2"});
        EXPECT_EQ(PolicySelection(dialog), 2);
        // The entries are 0 to 2, so 3 is the first number past the end.
        Refused(dialog, {L"policy", L"3"});
        Act(dialog, {L"ok"});
    });
    ASSERT_EQ(chosen.result, IDOK);
    EXPECT_EQ(chosen.policy, 2);
    // The key holds the policy number itself, not merely 0 or 1.
    EXPECT_EQ(StoredText(L"m_isFigureFirst"), std::wstring(L"2"));
}
