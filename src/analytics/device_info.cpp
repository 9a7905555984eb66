/*
 * Fills in the desktop device description, taking the region from the locale environment.
 */
#include "analytics/device_info.h"

#include <cctype>
#include <cstdlib>

std::string DeviceInfo::RegionOfLocale(const std::string& locale) {
    const auto underscore = locale.find('_');
    // Two characters must follow the underscore: "de_D" has size 4, and 2 + 3 is greater, so it
    // gives no region.
    if (underscore == std::string::npos || underscore + 3 > locale.size()) return {};
    std::string region = locale.substr(underscore + 1, 2);
    for (char& c : region) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return region;
}

DeviceInfo DeviceInfo::Desktop(std::string appVersion) {
    DeviceInfo info;
    info.appVersion = std::move(appVersion);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        info.region = RegionOfLocale(value);
        // The first variable that is set decides, even without a region: LC_ALL "C" hides a LANG
        // of "de_DE".
        break;
    }
    return info;
}
