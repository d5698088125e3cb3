// The framework pieces under the file list that work without a window: the file dialog's result
// walk and filter, the case-insensitive find, and a dialog whose template is missing.
#include <gtest/gtest.h>

#include <afxdlgs.h>

#include <string>
#include <vector>

#include "dialog/file_list.h"

namespace {

std::vector<std::wstring> Walk(CFileDialog& dialog, std::wstring buffer)
{
    dialog.m_ofn.lpstrFile = &buffer[0];
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    std::vector<std::wstring> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) {
        paths.push_back(static_cast<LPCWSTR>(dialog.GetNextPathName(pos)));
    }
    return paths;
}

} // namespace

TEST(FileDialogResult, IsWalkedPathByPath)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::wstring buffer;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"nothing chosen", L"\0\0"s, {}},
        {"one file", L"C:\\dir\\a.pls\0\0"s, {L"C:\\dir\\a.pls"}},
        {"folder and names", L"C:\\dir\0b.pls\0a.pls\0\0"s, {L"C:\\dir\\b.pls", L"C:\\dir\\a.pls"}},
        {"drive root", L"C:\\\0a.pls\0b.ulcad\0\0"s, {L"C:\\a.pls", L"C:\\b.ulcad"}},
        {"a file of another folder", L"C:\\dir\0a.pls\0D:\\other\\b.pls\0\0"s, {L"C:\\dir\\a.pls", L"D:\\other\\b.pls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);
        EXPECT_EQ(Walk(dialog, c.buffer), c.paths);
    }
}

TEST(FileDialogResult, FilterBarsBecomeTheSeparatorsOfTheSystem)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                       L"Ulmora file (*.pls, *.ulcad) | *.pls;*.ulcad; ||");
    using namespace std::string_literals;
    const std::wstring expected = L"Ulmora file (*.pls, *.ulcad) \0 *.pls;*.ulcad; \0\0"s;
    ASSERT_NE(dialog.m_ofn.lpstrFilter, nullptr);
    EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrFilter, expected.size()), expected);
    EXPECT_EQ(dialog.m_ofn.Flags & 0x204, 0x204u);
    EXPECT_EQ(dialog.m_ofn.lpstrDefExt, nullptr);
}

TEST(CiStCStringArray, FindsWithoutRegardToCase)
{
    CiStCStringArray paths;
    paths.Add(L"C:\\x\\a.pls");
    paths.Add(L"C:\\X\\B.pls");
    paths.Add(L"c:\\x\\b.PLS");
    EXPECT_EQ(paths.FindNoCase(L"c:\\X\\A.PLS"), 0);
    EXPECT_EQ(paths.FindNoCase(L"C:\\x\\b.pls"), 1);
    EXPECT_EQ(paths.FindNoCase(L"C:\\x\\c.pls"), -1);
    EXPECT_EQ(paths.FindNoCase(L""), -1);
    EXPECT_EQ(CiStCStringArray().FindNoCase(L"a"), -1);
}

TEST(CDialogTemplate, MissingTemplateCannotBeRun)
{
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(CDialogTemplate, ComesFromTheResourcesOfTheCurrentModule)
{
    // A module state whose resources lack the dialog: the framework looks there and nowhere else.
    HINSTANCE other = GetModuleHandleW(L"kernel32.dll");
    AFX_MODULE_STATE state = {other, other, nullptr};
    AFX_MANAGE_STATE(&state);
    EXPECT_EQ(AfxGetResourceHandle(), other);
    CDialog dialog(12000);
    EXPECT_EQ(dialog.DoModal(), -1);
}
