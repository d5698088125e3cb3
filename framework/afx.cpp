/*
 * Implements the framework's base: run-time class records, the helper that throws for bad
 * arguments, the string CString and the file finder CFileFind. CString keeps its text in a
 * std::wstring; Left, Right, Mid and Insert clamp positions and counts to the text, while GetAt
 * throws on a bad index. CFileFind reads one match ahead of its caller: FindFile opens the search
 * and stores the first match, and FindNextFile hands out the stored match and fetches the one
 * after it.
 */
#include "afx.h"

#include <cwchar>
#include <vector>

// The null base pointer ends a walk along m_pBaseClass.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)

void AfxThrowInvalidArgException() { throw new CInvalidArgException; }

// --- CString ----------------------------------------------------------------------------------

WCHAR CString::GetAt(int nIndex) const
{
    // An index equal to the length is refused too, so the closing null cannot be read this way.
    if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
    return m_str[static_cast<size_t>(nIndex)];
}

CString& CString::operator=(LPCWSTR psz)
{
    m_str = psz ? psz : L"";
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCWSTR psz)
{
    if (psz) m_str += psz;
    return *this;
}

CString& CString::operator+=(WCHAR ch)
{
    m_str += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCWSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCWSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

int CString::CompareNoCase(LPCWSTR psz) const { return _wcsicmp(m_str.c_str(), psz ? psz : L""); }

CString CString::Left(int nCount) const
{
    if (nCount < 0) nCount = 0;
    if (nCount > GetLength()) nCount = GetLength();
    return CString(m_str.c_str(), nCount);
}

CString CString::Right(int nCount) const
{
    if (nCount < 0) nCount = 0;
    if (nCount > GetLength()) nCount = GetLength();
    // For "abcde" and a count of 3 the copy starts at 5 - 3 = 2 and gives "cde".
    return CString(m_str.c_str() + (GetLength() - nCount), nCount);
}

// The full length is at least what remains after iFirst; the two-argument form trims it.
CString CString::Mid(int iFirst) const { return Mid(iFirst, GetLength()); }

CString CString::Mid(int iFirst, int nCount) const
{
    if (iFirst < 0) iFirst = 0;
    if (iFirst > GetLength()) iFirst = GetLength();
    if (nCount < 0) nCount = 0;
    // Compared with what remains rather than by adding iFirst and nCount, which could overflow an
    // int. Mid(4, 10) of "abcdef" has 2 characters left and gives "ef".
    if (nCount > GetLength() - iFirst) nCount = GetLength() - iFirst;
    return CString(m_str.c_str() + iFirst, nCount);
}

int CString::Find(WCHAR ch, int iStart) const
{
    if (iStart < 0 || iStart >= GetLength()) return -1;
    size_t pos = m_str.find(ch, static_cast<size_t>(iStart));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCWSTR pszSub, int iStart) const
{
    // A start at the very end is allowed here, unlike in the search for a character, since an
    // empty pszSub matches there.
    if (pszSub == nullptr || iStart < 0 || iStart > GetLength()) return -1;
    size_t pos = m_str.find(pszSub, static_cast<size_t>(iStart));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(WCHAR chOld, WCHAR chNew)
{
    int count = 0;
    // The length stays the same even when chNew is null; CFileDialog relies on that to build its
    // filter list.
    for (auto& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

int CString::Insert(int iIndex, LPCWSTR psz)
{
    if (iIndex < 0) iIndex = 0;
    if (iIndex > GetLength()) iIndex = GetLength();
    m_str.insert(static_cast<size_t>(iIndex), psz ? psz : L"");
    return GetLength();
}

void CString::Format(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCWSTR pszFormat, va_list args)
{
    // The C runtime's own formatter, whose %s takes a wide string in wide formats.
    va_list count;
    // Measuring uses up an argument list, so it works on a copy and args stays whole for the
    // writing pass.
    va_copy(count, args);
    int length = _vscwprintf(pszFormat, count);
    va_end(count);
    // Text that cannot be formatted leaves the string empty, not with its former value.
    if (length < 0) {
        m_str.clear();
        return;
    }
    // The extra element holds the closing null. As m_str is replaced only after the formatting, an
    // argument may point into this string's own text.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    _vsnwprintf(buffer.data(), buffer.size(), pszFormat, args);
    m_str.assign(buffer.data(), static_cast<size_t>(length));
}

// --- CFileFind --------------------------------------------------------------------------------

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close()
{
    // Resetting the handle makes a second Close harmless; FindFile and the destructor both call it
    // whatever the state.
    if (m_hFind != INVALID_HANDLE_VALUE) {
        FindClose(m_hFind);
        m_hFind = INVALID_HANDLE_VALUE;
    }
    m_hasNext = FALSE;
    m_hasCurrent = FALSE;
}

BOOL CFileFind::FindFile(LPCWSTR pstrName, DWORD)
{
    Close();
    CString name = pstrName ? CString(pstrName) : CString(L"*.*");
    m_hFind = FindFirstFileW(name, &m_next);
    if (m_hFind == INVALID_HANDLE_VALUE) return FALSE;
    m_hasNext = TRUE;

    // The root is the folder part of the full name, with its trailing backslash.
    wchar_t full[MAX_PATH * 4];
    LPWSTR filePart = nullptr;
    DWORD n = GetFullPathNameW(name, MAX_PATH * 4, full, &filePart);
    // A result of MAX_PATH * 4 or more is the size that would have been needed, and the buffer
    // then holds no usable path. In the good case "data\*.txt" searched from "C:\work" gives the
    // root "C:\work\data\".
    if (n > 0 && n < MAX_PATH * 4) {
        CString path(full);
        int slash = path.ReverseFind(L'\\');
        m_strRoot = slash >= 0 ? path.Left(slash + 1) : CString();
    } else {
        int slash = name.ReverseFind(L'\\');
        m_strRoot = slash >= 0 ? name.Left(slash + 1) : CString();
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_hFind == INVALID_HANDLE_VALUE || !m_hasNext) return FALSE;
    // With two matches the first call returns TRUE on the first, and the second returns FALSE
    // although the second match is now current. A caller's loop must therefore handle the match
    // before it tests the result.
    m_found = m_next;
    m_hasCurrent = TRUE;
    m_hasNext = ::FindNextFileW(m_hFind, &m_next) ? TRUE : FALSE;
    return m_hasNext;
}

CString CFileFind::GetFilePath() const { return m_hasCurrent ? m_strRoot + m_found.cFileName : CString(); }

CString CFileFind::GetRoot() const { return m_strRoot; }

BOOL CFileFind::IsDots() const
{
    return m_hasCurrent && (wcscmp(m_found.cFileName, L".") == 0 || wcscmp(m_found.cFileName, L"..") == 0);
}

BOOL CFileFind::IsDirectory() const
{
    return m_hasCurrent && (m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
