// Runs key_witness.exe (from $TILOMER_BIN_DIR) as another process whose window holds the
// foreground, and reads the keys it received.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class KeyWitness {
public:
    // Starts the witness and waits until its window is in the foreground. With hold, the window
    // takes the foreground back whenever it loses it, until the file `release` (if given) exists.
    explicit KeyWitness(bool hold, const std::wstring& release = L"");
    ~KeyWitness();
    KeyWitness(const KeyWitness&) = delete;
    KeyWitness& operator=(const KeyWitness&) = delete;

    bool Ready() const { return ready_; }
    HWND Window() const;
    // The key lines the witness wrote ("down VK SCAN EXTRA" / "up ..."), without its "ready"
    // and "released" lines.
    std::vector<std::string> Keys() const;

private:
    std::wstring log_;
    PROCESS_INFORMATION process_ = {};
    bool ready_ = false;
};
