/*
 * Implements the array of strings over a std::vector, checking indexes before each element access
 * and throwing CInvalidArgException for bad ones.
 */
#include "afxcoll.h"

void CStringArray::CheckIndex(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
}

void CStringArray::SetSize(INT_PTR nNewSize)
{
    if (nNewSize < 0) AfxThrowInvalidArgException();
    // Growing adds empty strings; shrinking drops the last ones.
    m_data.resize(static_cast<size_t>(nNewSize));
}

const CString& CStringArray::GetAt(INT_PTR nIndex) const
{
    CheckIndex(nIndex);
    return m_data[static_cast<size_t>(nIndex)];
}

void CStringArray::SetAt(INT_PTR nIndex, LPCWSTR newElement)
{
    CheckIndex(nIndex);
    m_data[static_cast<size_t>(nIndex)] = newElement;
}

CString& CStringArray::ElementAt(INT_PTR nIndex)
{
    CheckIndex(nIndex);
    return m_data[static_cast<size_t>(nIndex)];
}

INT_PTR CStringArray::Add(LPCWSTR newElement)
{
    m_data.emplace_back(newElement);
    return GetSize() - 1;
}

INT_PTR CStringArray::Append(const CStringArray& src)
{
    INT_PTR first = GetSize();
    m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    // The index of the first element added, or the old size when src is empty.
    return first;
}

void CStringArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    // With three elements, RemoveAt(1, 2) passes as 1 + 2 = 3, while RemoveAt(2, 2) throws.
    if (nCount < 0 || nIndex < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
}
