// Collections of the application framework: the wide-string array CStringArray.
#pragma once

#include "afx.h"

#include <vector>

// A growable array of CString. Element access checks the index and raises
// CInvalidArgException (AfxThrowInvalidArgException) when it lies outside the array.
class CStringArray : public CObject {
public:
    CStringArray() = default;
    ~CStringArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty(); }
    void SetSize(INT_PTR nNewSize);

    const CString& GetAt(INT_PTR nIndex) const;
    void SetAt(INT_PTR nIndex, LPCWSTR newElement);
    CString& ElementAt(INT_PTR nIndex);
    const CString& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    CString& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    INT_PTR Add(LPCWSTR newElement);
    INT_PTR Append(const CStringArray& src);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
    void RemoveAll() { m_data.clear(); }

private:
    void CheckIndex(INT_PTR nIndex) const;
    std::vector<CString> m_data;
};
