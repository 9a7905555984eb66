#pragma once
// AnalyticsAbstract: one analytics sink behind the analytics manager (GameAnalytics, Firebase,
// Facebook). Every operation does nothing here; a sink overrides what its service takes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Event parameters in the order they were given; values are sent as text.
using EventMap = std::vector<std::pair<std::string, std::string>>;

class AnalyticsAbstract {
public:
    enum class Mode : int32_t {
        Undefine = 0,
        Facebook = 1,
        GA = 2,
        Firebase = 3,
        Umeng = 4,
        Huawei = 5
    };

    virtual ~AnalyticsAbstract() = default;

    bool isReady = false;

    virtual void Init() {}
    virtual void StartLevel(std::string_view level01, std::string_view level02) {}
    virtual void FinishLevel(std::string_view level01, std::string_view level02) {}
    virtual void FinishLevel(std::string_view level01, std::string_view level02, int score) {}
    virtual void FailLevel(std::string_view level01, std::string_view level02) {}
    virtual void OnEvent(std::string_view name) {}
    virtual void OnEvent(std::string_view name, float value) {}
    virtual void OnEvent(std::string_view name, const EventMap& values) {}
    virtual void OnResume() {}
    virtual void OnPause() {}
    virtual void OnAdEvent(std::string_view adType, std::string_view adAction,
                           std::string_view network) {}
    virtual void OnRecommendEvent(std::string_view name, std::string_view value) {}
    virtual void OnBusinessEvent() {}
    virtual void SetCustomDimension01(std::string_view tag) {}
    virtual void SetCustomDimension02(std::string_view tag) {}
    virtual void SetCustomDimension03(std::string_view tag) {}
    virtual Mode GetMode() const = 0;
};
