// The placement tests' other processes (from $TILOMER_BIN_DIR): key_witness.exe, whose window
// holds the foreground and writes down the keys it received, and key_holder.exe, which holds
// simulated keys back on their way.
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

class KeyHolder {
public:
    // Starts the holder and waits until its hook is in place: from then on every simulated key
    // reaches its window `milliseconds` late.
    explicit KeyHolder(unsigned milliseconds);
    ~KeyHolder();
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;

    bool Ready() const { return ready_; }
    // How many times it held keys back and sent them on.
    int Rounds() const;

private:
    std::wstring log_;
    PROCESS_INFORMATION process_ = {};
    bool ready_ = false;
};
