#pragma once
// Frame helpers shared by the tests that wait for work on other threads and compare frames.

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace kxtest {

// Runs `frame` until `done` answers true, a millisecond of real time apart (decodes and file
// reads run on other threads), giving up after `bound`. Answers done().
inline bool FramesUntil(const std::function<void()>& frame, const std::function<bool()>& done,
                        std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The rows in which two pictures of the same size differ (-1 when their sizes differ).
inline int RowsThatDiffer(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h) return -1;
    int differ = 0;
    for (int y = 0; y < a.h; ++y)
        differ += std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch,
                              static_cast<const Uint8*>(b.pixels) + y * b.pitch,
                              4 * static_cast<size_t>(a.w)) != 0;
    return differ;
}

}  // namespace kxtest
