#pragma once
// The analytics side of one run: the writer thread, the five service clients over it, the
// ThinkingData, Adjust and revenue wrappers, and the sinks of the analytics manager. The app
// makes one with the data folder and the services configuration and keeps it for the run; the
// clients' lines land in "<service>.jsonl" of the data folder.

#include <filesystem>
#include <memory>
#include <vector>

#include "analytics/adjust_manager.h"
#include "analytics/analytics_abstract.h"
#include "analytics/device_info.h"
#include "analytics/kx_thinking_analytics.h"
#include "analytics/solitaire_analytics.h"
#include "analytics/tai_chi_plus.h"
#include "services/analytics_clients.h"
#include "services/analytics_services_config.h"
#include "services/json_line_writer.h"

class AnalyticsServices {
public:
    AnalyticsServices(const std::filesystem::path& dataDir,
                      const services::AnalyticsServicesConfig& config, DeviceInfo device,
                      services::JsonLineWriterOptions writerOptions = {});
    // Every line recorded so far is written (and posted) before the clients go.
    ~AnalyticsServices();

    // The analytics manager's sinks: GameAnalytics, Firebase (only `withFirebase`) and Facebook.
    std::vector<std::unique_ptr<AnalyticsAbstract>> MakeSinks(bool withFirebase = true);
    // Whether the configuration makes the Firebase client available.
    bool firebaseAvailable() const { return firebaseAvailable_; }
    // What game analytics works with, over these clients.
    SolitaireAnalyticsServices GameServices(AnalyticsManager* manager, PlayerManager* player,
                                            SettingManager* settings);

    services::JsonLineWriter& writer() { return writer_; }
    const DeviceInfo& device() const { return device_; }

    services::JsonLineWriter writer_;
    services::FirebaseAnalyticsClient firebase;
    services::GameAnalyticsClient gameAnalytics;
    services::FacebookClient facebook;
    services::ThinkingDataClient thinkingData;
    services::AdjustClient adjust;
    AdjustManager adjustManager;
    KXThinkingAnalytics thinking;
    TaiChiPlus taiChi;

private:
    DeviceInfo device_;
    bool firebaseAvailable_;
};
