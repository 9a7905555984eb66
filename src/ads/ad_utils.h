#pragma once
// AdUtils: small tools of the ad library (parsing with a default, query parameters, MD5 through
// OpenSSL, files in the app's data folder).

#include <string>
#include <string_view>

#include "engine/wall_clock.h"

namespace KX {

class AdUtils {
public:
    // 1970-01-01 00:00:00 UTC.
    static constexpr engine::CivilTime unixTimeStampStart{1970, 1, 1, 0, 0, 0};

    // The whole text (blanks around it allowed) as a decimal integer; the default when it does
    // not parse or does not fit an int.
    static int ParserInt(std::string_view text, int defaultValue);
    // The whole text as a finite number; the default otherwise (out of range included).
    static double ParserDouble(std::string_view text, double defaultValue);
    // Uniform in [0, max); 0 when max <= 0.
    static int GetRandomInt(int max);
    // The value of query parameter `name` ("a.b" for "market://details?id=a.b&x=1", "id"): items
    // of the query split at "&", each at "="; only items of exactly two parts count, and the
    // last match wins. "" when none.
    static std::string GetUrlParameter(std::string_view url, std::string_view name);
    // MD5 of the bytes as 32 lower-case hexadecimal digits.
    static std::string Md5Sum(std::string_view text);

    static bool IsFileExists(const std::string& path);
    // Creates the folder (and its parents) when missing; false when it cannot be made.
    static bool CreateFolder(const std::string& path);
    // Creates the folder part up to the last "/" when missing, then writes every byte.
    static bool CreateFile(const std::string& path, std::string_view bytes);
};

}  // namespace KX
