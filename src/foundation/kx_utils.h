#pragma once
// KX::Utils: the ad library's shared helpers the game uses (random numbers, shuffling, the
// time stamp, device facts).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kx_log.h"

namespace KX {

class Utils {
public:
    // A uniformly random integer in [0, n); 0 for n <= 1.
    static int GetRandomInt(int n);
    // Replaces the random source (answers [0, n) for a given n); an empty function restores the
    // default generator. Tests use it to force draws.
    static void SetRandomSource(std::function<int(int)> source);

    // Whole seconds since 1970-01-01 00:00 UTC, from the engine's wall clock.
    static int32_t GetUnixTime();
    static int32_t GetTimeStamp() { return GetUnixTime(); }

    // In place: for n from the size down to 2, swap element n-1 with a random k < n.
    template <class T>
    static void Shuffle(std::vector<T>* list) {
        if (!list) {
            KXLog::Error("Utils.Shuffle: no list");
            return;
        }
        for (int n = static_cast<int>(list->size()); n >= 2; --n) {
            const int k = GetRandomInt(n);
            std::swap((*list)[k], (*list)[n - 1]);
        }
    }

    // Moving the app to the background exists only on phones; nothing on the desktop.
    static void SentToBack() {}
    // The country of the user's locale ("US" from LANG=en_US.UTF-8); empty when not known.
    static std::string GetCountry();
    // A desktop window is never a tablet.
    static bool IsTabletDevice() { return false; }
};

}  // namespace KX
