#pragma once
// Reading the font configuration is the largest single step before a window with text
// can be laid out (fontconfig parses its files and caches, some milliseconds). Made
// first thing at start, this reads it on a thread of its own while the application and
// the windows are being made; the first text measured then finds it done. The one
// configuration is shared by the process, so the work is not lost either way: when the
// window comes first, it reads the configuration itself and the thread's copy is dropped.

#include <thread>

class FontWarmUp {
public:
    FontWarmUp();
    // Waits for the thread, which ends on its own.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread reader_;
};
