#pragma once
// The analytics services' configuration: app ids, keys and tokens, receiver endpoints and the
// collector address, read from a JSON document ("services/analytics.json" among the assets
// unless another path is given). The values are the account's, never the code's: a missing,
// malformed or wrongly typed document or field is logged and that field stays empty (a client
// without its key records its calls all the same).
//
// Masked() is the only form in which a key may appear in a log or a record.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace services {

struct FirebaseSettings {
    bool available = true;  // the dependency check's answer
};
struct GameAnalyticsSettings {
    std::string gameKey;
    std::string secretKey;
};
struct FacebookSettings {
    std::string appId;
};
struct ThinkingDataSettings {
    std::string appId;
    // Receiver endpoint per cluster ("SG", "IN", "EU", "RU").
    std::map<std::string, std::string, std::less<>> endpoints;
};
struct AdjustSettings {
    std::string appToken;
    // Event tokens by event key ("banner_tap", "game_complete_5", ...).
    std::map<std::string, std::string, std::less<>> eventTokens;
    // The campaign of the attribution (empty: none).
    std::string campaign;
};

struct AnalyticsServicesConfig {
    static constexpr const char* kDefaultAsset = "services/analytics.json";
    // Batches of every service's lines go here; empty posts nothing.
    std::string collectorUrl;
    FirebaseSettings firebase;
    GameAnalyticsSettings gameAnalytics;
    FacebookSettings facebook;
    ThinkingDataSettings thinkingData;
    AdjustSettings adjust;

    // Parses a document; problems are logged and leave the built-in values.
    static AnalyticsServicesConfig Parse(std::string_view text);
    static AnalyticsServicesConfig Load(const std::filesystem::path& file);
};

// "<len> chars #<first 8 hex digits of its SHA-256>", or "<none>" for an empty text: enough to
// tell two keys apart in a log without showing either.
std::string Masked(std::string_view secret);

// The per-install random id: read from "install_id" in `dataDir`, made (a random UUID) and
// stored there on the first call. A folder that cannot be written gives a fresh id per run.
std::string InstallId(const std::filesystem::path& dataDir);

}  // namespace services
