/*
 * Draws random numbers from a replaceable source, reads the engine's clock and takes a country
 * code from the locale environment variables.
 */
#include "foundation/kx_utils.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <random>

#include "engine/wall_clock.h"

namespace KX {
namespace {

std::mutex gRandomMutex;
std::function<int(int)> gSource;

int DefaultRandom(int n) {
    static std::mt19937 generator{std::random_device{}()};
    // Both ends are inclusive, hence n - 1: n = 6 gives 0 to 5.
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

}  // namespace

int Utils::GetRandomInt(int n) {
    if (n <= 1) return 0;
    std::lock_guard lock(gRandomMutex);
    // The source runs under the mutex, so it must not call GetRandomInt or SetRandomSource itself.
    const int value = gSource ? gSource(n) : DefaultRandom(n);
    // A replaced source may leave the range; answering 0 keeps callers such as Shuffle inside
    // their list.
    if (value < 0 || value >= n) {
        KXLog::Error("Utils.GetRandomInt: random source gave {} for n = {}", value, n);
        return 0;
    }
    return value;
}

void Utils::SetRandomSource(std::function<int(int)> source) {
    std::lock_guard lock(gRandomMutex);
    gSource = std::move(source);
}

int32_t Utils::GetUnixTime() { return static_cast<int32_t>(engine::Now().UnixSeconds()); }

std::string Utils::GetCountry() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        // language[_TERRITORY][.codeset][@modifier]
        const std::string locale(value);
        const size_t underscore = locale.find('_');
        // The first non-empty variable decides: LC_ALL=C gives an empty country even when LANG is
        // en_US.UTF-8.
        if (underscore == std::string::npos) return {};
        std::string country;
        for (size_t i = underscore + 1;
             i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i) {
            country += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i])));
        }
        return country;
    }
    return {};
}

}  // namespace KX
