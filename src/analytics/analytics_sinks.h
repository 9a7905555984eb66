#pragma once
// The three sinks of the analytics manager over their service clients (not owned):
// GameAnalytics takes every event as a design event (names with ":" included), progression
// events and custom dimensions; Firebase takes plain names only (no ":") with their parameters,
// once its dependency check passed; Facebook takes plain names as app events, caching the
// single-value ones until its client has started.

#include <utility>
#include <vector>

#include "analytics/analytics_abstract.h"
#include "services/analytics_clients.h"

class GASink : public AnalyticsAbstract {
public:
    explicit GASink(services::GameAnalyticsClient& client) : client_(client) {}
    void Init() override;
    void StartLevel(std::string_view level01, std::string_view level02) override;
    void FinishLevel(std::string_view level01, std::string_view level02, int score) override;
    void FailLevel(std::string_view level01, std::string_view level02) override;
    void OnEvent(std::string_view name) override;
    void OnEvent(std::string_view name, float value) override;
    void OnEvent(std::string_view name, const EventMap& values) override;
    void OnResume() override { client_.OnResume(); }
    void OnPause() override { client_.OnPause(); }
    void OnAdEvent(std::string_view adType, std::string_view adAction,
                   std::string_view network) override;
    void OnRecommendEvent(std::string_view name, std::string_view value) override;
    void SetCustomDimension01(std::string_view tag) override { client_.SetCustomDimension(1, tag); }
    void SetCustomDimension02(std::string_view tag) override { client_.SetCustomDimension(2, tag); }
    void SetCustomDimension03(std::string_view tag) override { client_.SetCustomDimension(3, tag); }
    Mode GetMode() const override { return Mode::GA; }

    // The most values of a map a design event carries.
    static constexpr int kMaxMapValues = 4;

private:
    services::GameAnalyticsClient& client_;
};

class FirebaseSink : public AnalyticsAbstract {
public:
    explicit FirebaseSink(services::FirebaseAnalyticsClient& client) : client_(client) {}
    void Init() override;
    void OnEvent(std::string_view name) override;
    void OnEvent(std::string_view name, float value) override;
    void OnEvent(std::string_view name, const EventMap& values) override;
    void OnAdEvent(std::string_view adType, std::string_view adAction,
                   std::string_view network) override;
    void OnRecommendEvent(std::string_view name, std::string_view value) override;
    Mode GetMode() const override { return Mode::Firebase; }

private:
    bool Accepts(std::string_view name) const;
    services::FirebaseAnalyticsClient& client_;
};

class FacebookSink : public AnalyticsAbstract {
public:
    explicit FacebookSink(services::FacebookClient& client) : client_(client) {}
    void Init() override;
    void OnEvent(std::string_view name) override { OnEvent(name, 0.0f); }
    void OnEvent(std::string_view name, float value) override;
    void OnEvent(std::string_view name, const EventMap& values) override;
    Mode GetMode() const override { return Mode::Facebook; }

    // Single-value events waiting for the client's start.
    const std::vector<std::pair<std::string, float>>& Cache() const { return cache_; }

private:
    void OnInitComplete(bool ok);
    services::FacebookClient& client_;
    std::vector<std::pair<std::string, float>> cache_;
};
