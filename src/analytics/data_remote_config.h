#pragma once
// DataRemoteConfig: the game's own remotely tuned numbers, read from the ad configuration once
// it is ready: how many openings of the theme screen, and of the options dialog, make one
// interstitial request (0 or less: never).

#include <functional>
#include <string_view>

class DataRemoteConfig {
public:
    static constexpr const char* kShowIntiAfterTheme = "show_inti_after_theme";
    static constexpr const char* kShowIntiAfterOption = "show_inti_after_option";

    // A configuration number by key, with its default.
    using DoubleValue = std::function<double(std::string_view key, double defaultValue)>;

    explicit DataRemoteConfig(DoubleValue doubleValue = {})
        : doubleValue_(std::move(doubleValue)) {}

    // Reads both values: truncated toward zero, clamped to the int range, 0 when not a number.
    void Init();

    int ShowIntiAfterTheme = 0;
    int ShowIntiAfterOption = 0;

private:
    DoubleValue doubleValue_;
};
