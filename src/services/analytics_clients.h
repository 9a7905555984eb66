#pragma once
// Stand-ins for the clients of the analytics and attribution services (Firebase Analytics,
// GameAnalytics, Facebook app events, ThinkingData, Adjust). Each offers the calls the game
// makes and leaves a record of every call, with its parameters, as one JSON line in its own file
// of the data folder ("<service>.jsonl"), written off the caller's thread by a JsonLineWriter
// (which may also post the lines to a collector). A line reads
//   {"seq":3,"time":1735100000,"service":"firebase","call":"logEvent","name":"game_start",
//    "params":{...}}
// with the call's own fields between "call" and "params".
//
// Keys, app ids and tokens come from the services configuration; a record or log line names
// them only masked (see Masked()). The install id is the only device id.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "services/analytics_services_config.h"

namespace services {

class JsonLineWriter;

using ParamValue = std::variant<std::string, double, long long, bool>;
// Parameters in the order they were given.
using Params = std::vector<std::pair<std::string, ParamValue>>;

// Where one service's calls go.
class ServiceRecord {
public:
    // `writer` is not owned and may be null (nothing is recorded).
    ServiceRecord(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                  std::string service);
    void Record(std::string_view call, const Params& fields, const Params* params = nullptr);
    const std::filesystem::path& file() const { return file_; }
    const std::string& service() const { return service_; }

private:
    JsonLineWriter* writer_;
    std::filesystem::path file_;
    std::string service_;
    long long seq_ = 0;
};

class FirebaseAnalyticsClient {
public:
    FirebaseAnalyticsClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                            FirebaseSettings settings);
    // The dependency check: whether the client can run on this machine.
    bool CheckDependencies();
    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, const Params& params);

private:
    ServiceRecord record_;
    FirebaseSettings settings_;
};

class GameAnalyticsClient {
public:
    enum class Progression { Start, Fail, Complete };
    GameAnalyticsClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                        GameAnalyticsSettings settings);
    void Initialize();
    void AddDesignEvent(std::string_view name);
    void AddDesignEvent(std::string_view name, double value);
    void AddProgressionEvent(Progression status, std::string_view level01,
                             std::string_view level02);
    void AddProgressionEvent(Progression status, std::string_view level01, std::string_view level02,
                             int score);
    void SetCustomDimension(int number, std::string_view tag);
    void OnResume();
    void OnPause();

private:
    ServiceRecord record_;
    GameAnalyticsSettings settings_;
};

class FacebookClient {
public:
    FacebookClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                   FacebookSettings settings);
    // Starts the client; `done(true)` once it runs, `done(false)` when it cannot start (no app
    // id configured).
    void Init(std::function<void(bool ok)> done);
    bool IsInitialized() const { return initialized_; }
    void ActivateApp();
    void LogAppEvent(std::string_view name, double valueToSum, const Params& params = {});

private:
    ServiceRecord record_;
    FacebookSettings settings_;
    bool initialized_ = false;
};

class ThinkingDataClient {
public:
    ThinkingDataClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                       ThinkingDataSettings settings, std::string installId);
    // Starts with the receiver endpoint of `cluster` (the SG one when that has none).
    void Init(std::string_view cluster);
    const std::string& DistinctId() const { return installId_; }
    void Login(std::string_view accountId);
    void EnableAutoTrack();
    void SetSuperProperties(const Params& properties);
    void SetDynamicSuperProperties(const Params& properties);
    void Track(std::string_view name);
    void Track(std::string_view name, const Params& properties);
    void UserSet(const Params& properties);
    const ThinkingDataSettings& settings() const { return settings_; }

private:
    ServiceRecord record_;
    ThinkingDataSettings settings_;
    std::string installId_;
};

class AdjustClient {
public:
    AdjustClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                 AdjustSettings settings);
    // Production environment, quietest logging; `delaySeconds` 0 starts at once.
    void Start(double delaySeconds);
    void AddSessionCallbackParameter(std::string_view key, std::string_view value);
    void TrackEvent(std::string_view token, const Params& callbackParameters = {});
    void TrackAdRevenue(std::string_view source, double revenue, std::string_view currency,
                        std::string_view network, std::string_view adUnit,
                        std::string_view placement);
    // The attribution's campaign; empty when there is none.
    std::string Campaign() const { return settings_.campaign; }
    const AdjustSettings& settings() const { return settings_; }

private:
    ServiceRecord record_;
    AdjustSettings settings_;
};

}  // namespace services
