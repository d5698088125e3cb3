/*
 * Keeps the dialog's choices as text in the registry of the current user. LoadSettings and
 * SaveSettings turn members into text and back, and go through ReadSetting and WriteSetting to the
 * two functions that open, use and close a key on each call. A value that cannot be read is
 * replaced by its default, both in the dialog and in the registry.
 */
#include "dialog/settings.h"

#include <cwchar>

#include "dialog/TilomerDlg.h"

CString SettingsKeyPath(CString subkey) { return CString(L"SOFTWARE\\Quenlow\\VEK") + L"\\" + subkey; }

int RegReadString(CString keyPath, CString valueName, CString& text)
{
    // The registry separates keys by backslashes only; a forward slash would count as part of a
    // key's name.
    keyPath.Replace(L'/', L'\\');
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    WCHAR buffer[128] = {};
    DWORD size = 255;
    LONG queried = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (queried != ERROR_SUCCESS) return -1;
    // The data need not be a string ended by a null: only the characters read count.
    size_t read = size / sizeof(WCHAR);
    // A stored "C:\" with its null is 8 bytes, so read is 4 and wcsnlen stops at 3 characters.
    text = CString(buffer, static_cast<int>(wcsnlen(buffer, read)));
    return 0;
}

int RegWriteString(CString keyPath, CString valueName, CString text)
{
    keyPath.Replace(L'/', L'\\');
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return -1;
    }
    // The size is in bytes and includes the null: "1" takes (1 + 1) * 2 = 4.
    DWORD bytes = static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR));
    LONG set = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCWSTR>(text)),
                              bytes);
    RegCloseKey(key);
    return set == ERROR_SUCCESS ? 0 : -1;
}

bool WriteSetting(CString subkey, CString valueName, CString text)
{
    return RegWriteString(SettingsKeyPath(subkey), valueName, text) == 0;
}

namespace {

const LPCWSTR kSubkey = L"Tilomer";

// The stored text of a setting, or its default, which is then stored in its place.
CString ReadSetting(LPCWSTR valueName, LPCWSTR defaultText)
{
    CString text;
    if (RegReadString(SettingsKeyPath(kSubkey), valueName, text) != 0) {
        text = defaultText;
        WriteSetting(kSubkey, valueName, text);
    }
    return text;
}

CString Decimal(int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}

} // namespace

void TilomerDlg::LoadSettings()
{
    // Anything but 1 becomes 0, manual: "7" does, and so does text that is no number, for which
    // _wtoi gives 0.
    m_nArrange = _wtoi(ReadSetting(L"ARRANGE", L"1")) == 1 ? 1 : 0;
    // OnInitDialog has already run the data exchange with the constructor's values, so the loaded
    // choice is put on the buttons here; otherwise the next UpdateData(TRUE) would overwrite it.
    CheckRadioButton(IDC_ARRANGE_MANUAL, IDC_ARRANGE_AUTO, m_nArrange == 1 ? IDC_ARRANGE_AUTO : IDC_ARRANGE_MANUAL);

    m_nDir = _wtoi(ReadSetting(L"DIR", L"0")) == 1 ? 1 : 0;
    CheckRadioButton(IDC_DIR_VERTICAL, IDC_DIR_HORIZONTAL, m_nDir == 1 ? IDC_DIR_HORIZONTAL : IDC_DIR_VERTICAL);

    m_strFolderName = ReadSetting(L"FolderName", L"C:\\");

    // The value's name reads like a flag, but it holds the index of the scale-policy entry.
    m_nScalePolicy = _wtoi(ReadSetting(L"m_isFigureFirst", L"0"));
    m_comboScalePolicy.SetCurSel(m_nScalePolicy);
}

void TilomerDlg::SaveSettings()
{
    // Brings m_nArrange and m_nDir up to date from the radio buttons before they are written.
    UpdateData(TRUE);
    WriteSetting(kSubkey, L"ARRANGE", Decimal(m_nArrange));
    WriteSetting(kSubkey, L"DIR", Decimal(m_nDir));
    WriteSetting(kSubkey, L"FolderName", m_strFolderName);
    WriteSetting(kSubkey, L"m_isFigureFirst", Decimal(m_nScalePolicy));
}
