/*
 * Builds the service clients over one shared line writer and hands out what the rest of the game
 * needs from them. The sinks and the game services refer to members of this object, so it has to
 * outlive both.
 */
#include "analytics/analytics_services.h"

#include "analytics/analytics_sinks.h"

namespace {
// A collector address set by the caller wins; the configured one only fills an empty field.
services::JsonLineWriterOptions WithCollector(services::JsonLineWriterOptions options,
                                              const services::AnalyticsServicesConfig& config) {
    if (options.collectorUrl.empty()) options.collectorUrl = config.collectorUrl;
    return options;
}
}  // namespace

// The clients take the address of writer_, so it is declared first and destroyed last.
// device.isAndroid is read before `device` is moved into device_, which holds only while device_
// is declared after adjustManager.
AnalyticsServices::AnalyticsServices(const std::filesystem::path& dataDir,
                                     const services::AnalyticsServicesConfig& config,
                                     DeviceInfo device,
                                     services::JsonLineWriterOptions writerOptions)
    : writer_(WithCollector(std::move(writerOptions), config)),
      firebase(&writer_, dataDir, config.firebase),
      gameAnalytics(&writer_, dataDir, config.gameAnalytics),
      facebook(&writer_, dataDir, config.facebook),
      thinkingData(&writer_, dataDir, config.thinkingData, services::InstallId(dataDir)),
      adjust(&writer_, dataDir, config.adjust),
      adjustManager(adjust, AdjustEventKey::FromTokens(config.adjust.eventTokens),
                    device.isAndroid),
      thinking(thinkingData, &adjustManager),
      taiChi(config.firebase.available ? &firebase : nullptr),
      device_(std::move(device)),
      firebaseAvailable_(config.firebase.available) {}

// The body runs before any member is destroyed, so the clients still exist during the flush.
AnalyticsServices::~AnalyticsServices() { writer_.Flush(); }

// The caller alone decides about Firebase; firebaseAvailable_ is not consulted here.
std::vector<std::unique_ptr<AnalyticsAbstract>> AnalyticsServices::MakeSinks(bool withFirebase) {
    std::vector<std::unique_ptr<AnalyticsAbstract>> sinks;
    sinks.push_back(std::make_unique<GASink>(gameAnalytics));
    if (withFirebase) sinks.push_back(std::make_unique<FirebaseSink>(firebase));
    sinks.push_back(std::make_unique<FacebookSink>(facebook));
    return sinks;
}

SolitaireAnalyticsServices AnalyticsServices::GameServices(AnalyticsManager* manager,
                                                           PlayerManager* player,
                                                           SettingManager* settings) {
    SolitaireAnalyticsServices s;
    s.manager = manager;
    s.thinking = &thinking;
    s.adjust = &adjustManager;
    s.taiChi = &taiChi;
    // Null tells game analytics that there is no Firebase client; taiChi got a null client under
    // the same condition.
    s.firebase = firebaseAvailable_ ? &firebase : nullptr;
    s.player = player;
    s.settings = settings;
    s.device = device_;
    return s;
}
