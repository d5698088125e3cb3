// The application framework's core: objects with run-time class information, exceptions, the
// wide string CString and the file finder CFileFind. A small subset of the framework the plug-in
// is written against, with the same names and meanings.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CRuntimeClass* m_pBaseClass;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                  \
public:                                              \
    static CRuntimeClass class##class_name;          \
    CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                       \
    CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),          \
                                                   RUNTIME_CLASS(base_class_name)};          \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
public:
    static CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

protected:
    CObject() = default;
};

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // Exceptions are thrown as pointers and deleted by the catcher.
    void Delete() { delete this; }
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
};

[[noreturn]] void AfxThrowInvalidArgException();

// A wide string. Converts to LPCWSTR; pass (LPCWSTR) casts to variadic functions.
class CString {
public:
    CString() = default;
    CString(LPCWSTR psz) : m_str(psz ? psz : L"") {}
    CString(LPCWSTR pch, int nLength) : m_str(pch, nLength > 0 ? nLength : 0) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    WCHAR GetAt(int nIndex) const;
    WCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCWSTR() const { return m_str.c_str(); }
    LPCWSTR GetString() const { return m_str.c_str(); }

    CString& operator=(LPCWSTR psz);
    CString& operator+=(const CString& s);
    CString& operator+=(LPCWSTR psz);
    CString& operator+=(WCHAR ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCWSTR b);
    friend CString operator+(LPCWSTR a, const CString& b);
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.m_str == (b ? b : L""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCWSTR b) { return !(a == b); }

    int CompareNoCase(LPCWSTR psz) const;

    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;

    int Find(WCHAR ch, int iStart = 0) const;
    int Find(LPCWSTR pszSub, int iStart = 0) const;
    int ReverseFind(WCHAR ch) const;

    int Replace(WCHAR chOld, WCHAR chNew);
    int Insert(int iIndex, LPCWSTR psz);

    void Format(LPCWSTR pszFormat, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);

private:
    std::wstring m_str;
};

// Finds files and folders matching a name with wildcards (FindFirstFileW / FindNextFileW).
class CFileFind : public CObject {
public:
    CFileFind() = default;
    ~CFileFind() override;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts the search; nonzero when something matches. The first match is reached with the
    // first call of FindNextFile.
    BOOL FindFile(LPCWSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Moves to the next match; zero when the match moved to is the last one.
    BOOL FindNextFile();
    void Close();

    CString GetFilePath() const;
    // The folder searched, with a trailing backslash.
    CString GetRoot() const;
    BOOL IsDots() const;
    BOOL IsDirectory() const;

private:
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_found{};
    WIN32_FIND_DATAW m_next{};
    BOOL m_hasNext = FALSE;
    BOOL m_hasCurrent = FALSE;
    CString m_strRoot;
};
