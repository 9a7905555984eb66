#pragma once
// What the local ad network reads from its configuration file (a JSON document among the assets,
// "services/ad_network.json" unless another path is given): per format the fill rate, the load
// latency, the revenue of one impression and the unit identifiers it serves; the app key it
// accepts; how long its house ads run; and the faults it is told to inject.
//
// The file is outside input: a missing, malformed or wrongly typed document (or one field of it)
// is logged and the built-in value of that field stays.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace services {

enum class AdFormat : int32_t { Banner = 0, Interstitial = 1, RewardedVideo = 2, AppOpen = 3 };
inline constexpr int kAdFormatCount = 4;
const char* AdFormatName(AdFormat format);

struct AdFormatSettings {
    // Share of load requests that fill, 0..1.
    double fillRate = 1.0;
    // Milliseconds between a load request and its answer.
    int loadLatencyMs = 300;
    // Revenue of one impression (in `currency`).
    double revenue = 0.0;
    // Unit identifiers this network serves for the format; empty accepts any.
    std::vector<std::string> units;
};

struct AdNetworkFaults {
    // Load requests (counted from 1 over every format) answered with a failure.
    std::vector<int> failRequests;
    // Load requests that hang and then fail after `timeoutMs`.
    std::vector<int> timeoutRequests;
    int timeoutMs = 5000;
    // The events of one show are delivered in a shuffled order.
    bool outOfOrder = false;
    // Every event is delivered twice.
    bool duplicateEvents = false;
    // Events are delivered from this many threads at once (1: the worker alone).
    int eventThreads = 1;
    // Seed of the fill and shuffle draws (0: a fresh seed per run).
    uint32_t seed = 0;
};

struct AdNetworkSettings {
    static constexpr const char* kDefaultAsset = "services/ad_network.json";

    // The app key the network accepts at start; empty accepts any.
    std::string appKey;
    std::string currency = "USD";
    std::string networkName = "local";
    // Seconds a house interstitial / app-open ad runs before it can be closed, and the length of
    // a rewarded video (earned only when it has run to its end).
    double interstitialSeconds = 5.0;
    double rewardedSeconds = 15.0;
    std::array<AdFormatSettings, kAdFormatCount> formats{};
    AdNetworkFaults faults;

    AdFormatSettings& Format(AdFormat f) { return formats[static_cast<size_t>(f)]; }
    const AdFormatSettings& Format(AdFormat f) const { return formats[static_cast<size_t>(f)]; }

    // Parses a document; fields that are absent or of the wrong type keep their built-in value
    // and are named in `problems`.
    static AdNetworkSettings Parse(const std::string& text, std::vector<std::string>* problems);
    // Reads and parses a file (at most 256 KiB); a missing or unreadable file gives the
    // built-in settings, logged.
    static AdNetworkSettings Load(const std::filesystem::path& file);
};

}  // namespace services
