/*
 * Pins down three MFC behaviours: formatting wide strings with numbers, cutting paths from the
 * right, and the exception a bad array index raises.
 */
#include <afxcoll.h>
#include <gtest/gtest.h>

TEST(CString, FormatTakesWideStringsAndNumbers)
{
    CString name(L"b.pls");
    CString text;
    text.Format(L"배치원점지시[%s] %d %.1f", (LPCWSTR)name, 12, 1.5);
    EXPECT_STREQ(L"배치원점지시[b.pls] 12 1.5", text);
}

TEST(CString, SlicingAtTheLastBackslash)
{
    CString path(L"C:\\A\\B\\host.exe");
    EXPECT_STREQ(L"C:\\A\\B", path.Left(path.ReverseFind(L'\\')));
    CString bare(L"host.exe");
    // With no backslash ReverseFind gives -1, and Left treats a negative count as zero.
    EXPECT_STREQ(L"", bare.Left(bare.ReverseFind(L'\\')));
    EXPECT_EQ(0, CString(L"a.PLS").Right(4).CompareNoCase(L".pls"));
}

TEST(CStringArray, BadIndexRaisesInvalidArgument)
{
    CStringArray a;
    a.Add(L"x");
    EXPECT_STREQ(L"x", a[0]);
    bool raised = false;
    try {
        (void)a.GetAt(1);
    } catch (CInvalidArgException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
}
