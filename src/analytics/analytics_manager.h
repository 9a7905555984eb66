#pragma once
// AnalyticsManager: the fan-out of analytics events to the sinks (GameAnalytics, Firebase,
// Facebook). A call without a mode reaches every sink, a call with a mode only the sinks of that
// mode; before Init every call reaches an empty list. It also turns the ad library's events and
// errors into ad events of the sinks, sends the play-time events of a long run, keeps the custom
// dimensions (stored under "KX_CustomDimension") and passes pause and resume on.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/analytics_abstract.h"
#include "foundation/singleton.h"

class AnalyticsManager : public Singleton<AnalyticsManager> {
public:
    using Mode = AnalyticsAbstract::Mode;

    static constexpr int GameTimeMore20m = 1200;
    static constexpr int GameTimeMore30m = 1800;
    static constexpr int GameTimeMore40m = 2400;
    static constexpr const char* PrefsKey_CustomDimension = "KX_CustomDimension";
    static constexpr const char* PrefsKey_IsTablet = "KX_IsTablet";
    static constexpr const char* MESSAGE_ANALYTICS_INIT = "MESSAGE_ANALYTICS_INIT";

    struct CustomDimension {
        std::vector<std::string> customDimension01, customDimension02, customDimension03;
    };

    // Once: takes the sinks, starts each, hands them the stored custom dimensions, becomes
    // ready and broadcasts "MESSAGE_ANALYTICS_INIT".
    void Init(std::vector<std::unique_ptr<AnalyticsAbstract>> sinks);
    bool IsReady() const { return isReady_; }
    const std::vector<std::unique_ptr<AnalyticsAbstract>>& analyticsList() const {
        return analyticsList_;
    }

    void OnEvent(std::string_view name, Mode mode = Mode::Undefine);
    void OnEvent(std::string_view name, float value, Mode mode = Mode::Undefine);
    void OnEvent(std::string_view name, const EventMap& values, Mode mode = Mode::Undefine);
    // One parameter `key` = `value`.
    void OnEvent(std::string_view key, const std::string& value, Mode mode);

    void StartLevel(std::string_view level01, std::string_view level02);
    void FailLevel(std::string_view level01, std::string_view level02);
    void FinishLevel(std::string_view level01, std::string_view level02, int score);

    void SetCustomDimension01(std::string_view tag, bool save);
    void SetCustomDimension02(std::string_view tag, bool save);
    void SetCustomDimension03(std::string_view tag, bool save);
    const CustomDimension& customDimension() const { return customDimension_; }
    bool saveCustomDimension = true;

    // The play-time events of this run ("GameTimeMore20Min" ...), by the seconds the app runs.
    void LogGameTimeSpan(double secondsSinceStart);
    void LogIsTablet(bool tablet);

    // An ad library event by its name ("interstitial_opened") from the network `network`.
    void OnAdSdkEvent(std::string_view event, std::string_view network);
    // An ad library error by its name ("interstitial_show_nofill").
    void OnAdSdkError(std::string_view error);

    // Once per frame: the play time of the run.
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;

private:
    template <class F>
    void ForEach(Mode mode, F&& f);
    void LoadCustomDimension();
    void StoreCustomDimension();

    std::vector<std::unique_ptr<AnalyticsAbstract>> analyticsList_;
    bool isReady_ = false;
    CustomDimension customDimension_;
    bool logGameTime20m_ = true, logGameTime30m_ = true, logGameTime40m_ = true;
};
