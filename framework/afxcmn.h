// Common controls of the application framework: the list view CListCtrl.
#pragma once

#include "afxwin.h"

#include <commctrl.h>

// A list view control, driven through its window messages.
class CListCtrl : public CWnd {
public:
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    int InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    int InsertItem(int nItem, LPCWSTR lpszItem);
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR lpszText);
    int GetItemCount() const;
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
};
