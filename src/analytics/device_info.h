#pragma once
// What analytics reports about the device: the platform ("Android", "iOS" or "undefine"), the
// form factor, the model, the two-letter region and the app's version. On the desktop: platform
// "undefine", a phone-sized "Desktop" that is not a tablet, the region of the locale settings.

#include <string>

struct DeviceInfo {
    std::string platform = "undefine";
    bool isAndroid = false;
    bool isTablet = false;
    std::string model = "Desktop";
    std::string region;  // "DE"; empty when unknown
    std::string appVersion;

    // From the locale environment (LC_ALL, LC_MESSAGES, LANG: "de_DE.UTF-8" gives "DE").
    static DeviceInfo Desktop(std::string appVersion);
    // The region part of a locale name; empty when it has none.
    static std::string RegionOfLocale(const std::string& locale);
};
