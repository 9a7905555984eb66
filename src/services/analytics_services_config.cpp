/*
 * Reads the analytics settings from JSON and provides the helpers for masking keys and for the
 * install id. Load reads the whole file and passes it to Parse, which starts from a
 * default-constructed config and overwrites only the fields that are present with the right type.
 * Problems in the document end in a log line, not an exception, so the caller gets a usable config
 * either way.
 */
#include "services/analytics_services_config.h"

#include <openssl/evp.h>
#include <spdlog/spdlog.h>
#include <uuid/uuid.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace services {

namespace {

using nlohmann::json;

// A missing key is silent, since every field is optional; a wrong type is logged. In both cases
// `out` keeps what it held before. `where` serves only the log text.
void ReadString(const json& object, const char* key, std::string& out, const char* where) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (it->is_string()) out = it->get<std::string>();
    else spdlog::warn("[services] {}.{} is not a text; left empty", where, key);
}

// Entries are checked one by one, so a bad one costs only itself: {"a":"x","b":5} stores a and
// logs b.
void ReadMap(const json& object, const char* key,
             std::map<std::string, std::string, std::less<>>& out, const char* where) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (!it->is_object()) {
        spdlog::warn("[services] {}.{} is not an object; left empty", where, key);
        return;
    }
    for (const auto& [name, value] : it->items()) {
        if (value.is_string()) out[name] = value.get<std::string>();
        else spdlog::warn("[services] {}.{}.{} is not a text; skipped", where, key, name);
    }
}

// The returned pointer refers into `root`, so it is valid only while that document lives. Null
// stands for both a missing section and one of the wrong type, and callers then skip the section.
const json* Section(const json& root, const char* key) {
    const auto it = root.find(key);
    if (it == root.end()) return nullptr;
    if (!it->is_object()) {
        spdlog::warn("[services] the analytics configuration's {} is not an object; ignored", key);
        return nullptr;
    }
    return &*it;
}

}  // namespace

AnalyticsServicesConfig AnalyticsServicesConfig::Parse(std::string_view text) {
    AnalyticsServicesConfig config;
    // The false turns exceptions off: a syntax error yields a discarded value, which the next
    // check catches together with valid JSON that is not an object, such as a list.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        spdlog::warn("[services] the analytics configuration is not a JSON object; no keys");
        return config;
    }
    ReadString(root, "collector_url", config.collectorUrl, "analytics");
    if (const json* s = Section(root, "firebase")) {
        const auto it = s->find("available");
        // `available` is true by default, so only an explicit false in the document turns it off;
        // a value such as "no" is logged and leaves it true.
        if (it != s->end() && it->is_boolean()) config.firebase.available = it->get<bool>();
        else if (it != s->end()) spdlog::warn("[services] firebase.available is not a boolean");
    }
    if (const json* s = Section(root, "gameanalytics")) {
        ReadString(*s, "game_key", config.gameAnalytics.gameKey, "gameanalytics");
        ReadString(*s, "secret_key", config.gameAnalytics.secretKey, "gameanalytics");
    }
    if (const json* s = Section(root, "facebook"))
        ReadString(*s, "app_id", config.facebook.appId, "facebook");
    if (const json* s = Section(root, "thinkingdata")) {
        ReadString(*s, "app_id", config.thinkingData.appId, "thinkingdata");
        ReadMap(*s, "endpoints", config.thinkingData.endpoints, "thinkingdata");
    }
    if (const json* s = Section(root, "adjust")) {
        ReadString(*s, "app_token", config.adjust.appToken, "adjust");
        ReadMap(*s, "events", config.adjust.eventTokens, "adjust");
        ReadString(*s, "campaign", config.adjust.campaign, "adjust");
    }
    return config;
}

AnalyticsServicesConfig AnalyticsServicesConfig::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        spdlog::warn("[services] no analytics configuration at {}; no keys", file.string());
        return {};
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which Parse rejects as invalid JSON and answers with
    // the defaults.
    text << in.rdbuf();
    return Parse(text.str());
}

std::string Masked(std::string_view secret) {
    if (secret.empty()) return "<none>";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(secret.data(), secret.size(), digest, &length, EVP_sha256(), nullptr);
    // Four digest bytes give eight hex digits, plus one place for the terminator. Each snprintf
    // writes two digits and a null that the next round overwrites; the last round starts at index
    // 6 and ends with the null at index 8.
    char hex[9];
    for (int i = 0; i < 4; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::to_string(secret.size()) + " chars #" + hex;
}

std::string InstallId(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "install_id";
    {
        std::ifstream in(file);
        std::string id;
        // 36 is the length of a UUID in text form. Only the length is checked, so a shorter or
        // cut-off line is replaced by a new id below.
        if (in && std::getline(in, id) && id.size() == 36) return id;
    }
    uuid_t raw;
    uuid_generate_random(raw);
    char text[37];
    uuid_unparse_lower(raw, text);
    std::error_code ec;
    // The error code overload keeps a failure from throwing; it shows up below as a stream that
    // could not be opened.
    std::filesystem::create_directories(dataDir, ec);
    std::ofstream out(file, std::ios::trunc);
    out << text << '\n';
    // Flushing before the test brings write errors such as a full disk into the stream state;
    // without it they could surface only in the destructor.
    out.flush();
    if (!out) spdlog::warn("[services] cannot store the install id in {}", dataDir.string());
    return text;
}

}  // namespace services
