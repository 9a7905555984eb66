#pragma once
// AdConfig: the one place the ad library and the game read their remotely tuned settings from.
//
// Init(remotes) picks the candidate whose mode is REMOTECONFIG_MODE (the shipped file when none
// matches), checks once a second until it is ready (on the tenth check the shipped file takes
// over, if it can be read), then parses the option groups once into the fields below, sets
// `ready` and broadcasts "MESSAGE_ADCONFIG_READY" on Messenger. That happens once per object:
// a second Init does nothing and `ready` never goes back.
//
// After that, scalar values are read on demand straight from the active provider (DoubleValue,
// BoolValue, StringValue, IntVal), and GetOpts parses a group afresh on every call. Everything
// runs on the frame-loop thread.
//
// The fields are the parsed configuration. Only Init writes them; everyone else reads.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/remote_config_provider.h"
#include "engine/routine.h"
#include "foundation/singleton.h"

namespace KX {

class AdConfig : public Singleton<AdConfig> {
public:
    using Remotes = std::vector<std::shared_ptr<RemoteConfigProvider>>;

    static constexpr int MEDIATION_CLOSE = 0;
    static constexpr int MEDIATION_ADMOB = 1;
    static constexpr int FULL_MODE_TIMES = 0;
    static constexpr int FULL_MODE_CD = 1;
    static constexpr int BANNER_TYPE_ADAPTIVE = 0;
    static constexpr int BANNER_TYPE_STANDARD = 1;
    static constexpr int BANNER_TYPE_SMART = 2;

    // Seconds between two readiness checks of the chosen provider, and the check on which the
    // shipped file replaces a provider that is still not ready.
    static constexpr double kCheckSeconds = 1.0;
    static constexpr int kLocalFallbackCheck = 10;

    // Which provider Init takes from its candidates; the library settings (KXSdkSettings) set it.
    static inline RemoteMode REMOTECONFIG_MODE = RemoteMode::Engine;

    // The group keys parsed by Init.
    static constexpr const char* kAdProvider = "ad_provider";
    static constexpr const char* kAdmProvider = "adm_provider";
    static constexpr const char* kAdBreak = "ad_break";
    static constexpr const char* kAppOpts = "app_opts";
    static constexpr const char* kAdOpts = "ad_opts";
    static constexpr const char* kFullOptsExtra = "full_opts_extra";
    static constexpr const char* kAgeOpts = "age_opts";

    // ---- the parsed configuration
    std::vector<std::string> providers;            // "ad_provider": enabled networks, in order
    std::vector<std::string> mediation_providers;  // "adm_provider"
    int rate_pop = 0;                              // not used
    std::string redirect_url;                      // app_opts "redirect_url"
    int force_redirect = 0;                        // app_opts "force_redirect"
    bool adSwitchMenu = false;                     // app_opts "switch_menu" == 1
    bool adAfterRate = false;                      // app_opts "ad_after_rate" == 1
    int adResume = 0;                              // app_opts "resume_ad"
    bool showBanner = false;                       // ad_opts "banner_on" == 1
    bool showInterstitial = false;                 // ad_opts "full_on" == 1
    bool showRewardedVideo = false;                // ad_opts "rewardedvideo_on" == 1
    bool showRVInti = false;                       // ad_opts "rvfull_on" == 1
    bool showRectangle = false;                    // ad_opts "rect_on" == 1
    int retry_times = 0;                           // ad_opts "retry_times"
    int retry_interval = 0;                        // ad_opts "retry_interval", seconds
    std::string skip_version;                      // ad_opts "skip_version"
    int mediation = 0;                             // ad_opts "mediation"
    int mediation2 = 0;                            // ad_opts "mediation2"
    int bannerType = 0;                            // ad_opts "banner_type"
    int video_menu = 10;    // full_opts_extra "video_menu": minutes away before a resume ad
    int show_delay = 0;     // full_opts_extra "delay": bound of the random delay, seconds
    int show_interval = 0;  // full_opts_extra "times": rounds between interstitials
    int show_cd = 0;        // full_opts_extra "cd": seconds between interstitials
    int full_mode = 0;      // full_opts_extra "full_mode": FULL_MODE_TIMES or FULL_MODE_CD
    std::vector<std::string> adBreaks;  // "ad_break": network name fragments
    int forChildAge = 18;               // age_opts "forchild"
    bool isInit = false;
    bool ready = false;
    std::shared_ptr<RemoteConfigProvider> remoteConfig;  // the active provider
    Remotes availableRemotes;

    // Starts the routine described above; a second call does nothing. Needs an engine (the
    // routine runs on its frame loop, owned by this object's node).
    void Init(Remotes remotes);
    void SetAvailableRemotes(Remotes remotes) { availableRemotes = std::move(remotes); }

    // The group's option string parsed; empty while no provider is ready.
    OptionMap GetOpts(std::string_view key) const;
    static int GetOptAsInt(const OptionMap& opts, std::string_view name, int defaultValue);
    static std::string GetOptAsString(const OptionMap& opts, std::string_view name,
                                      std::string defaultValue);
    static double GetOptAsDoublt(const OptionMap& opts, std::string_view name, int defaultValue);

    // The provider's answer when one is ready, else the default. A provider that throws gives a
    // warning ("get DoubleValue failed: ...") and the default.
    double DoubleValue(const std::string& key, double defaultValue) const;
    bool BoolValue(const std::string& key, bool defaultValue) const;
    std::string StringValue(const std::string& key, std::string defaultValue) const;
    // DoubleValue truncated toward zero, held to the range of int (not a number: the default).
    int IntVal(const std::string& key, int defaultValue) const;

    bool IsMediationOpen() const { return mediation == 1 || mediation2 == 1; }
    bool RemoteConfigReady() const;

protected:
    using Singleton<AdConfig>::Init;

private:
    engine::Routine InitRoutine();
    void ParseGroups();
    std::vector<std::string> EnabledNames(const char* key, const char* what) const;
};

}  // namespace KX
