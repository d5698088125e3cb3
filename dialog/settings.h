// The composition settings kept per Windows user in the registry, under
// HKEY_CURRENT_USER\SOFTWARE\Quenlow\VEK\<subkey>, as REG_SZ values.
#pragma once

#include <afx.h>

// "SOFTWARE\Quenlow\VEK\" followed by subkey.
CString SettingsKeyPath(CString subkey);

// Reads string value valueName of keyPath (below HKEY_CURRENT_USER) into text. 0 on success;
// -1 when the key or the value is missing or the data exceed 255 bytes.
int RegReadString(CString keyPath, CString valueName, CString& text);

// Writes text with its terminating null as REG_SZ value valueName of keyPath, creating the key
// when needed. 0 on success, -1 on failure.
int RegWriteString(CString keyPath, CString valueName, CString text);

// RegWriteString on the settings key of subkey; true on success.
bool WriteSetting(CString subkey, CString valueName, CString text);
