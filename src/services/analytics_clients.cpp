/*
 * Turns calls on the analytics clients into JSON lines. A client method packs its arguments into
 * an ordered list of fields, masks keys and tokens, and hands the list to its own ServiceRecord,
 * which adds a sequence number, the time and the service name and passes the finished text to a
 * JsonLineWriter. Answers such as the dependency check or Facebook's start come straight from the
 * settings. The writer is held as a plain pointer, so a non-null one has to outlive the clients.
 */
#include "services/analytics_clients.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/wall_clock.h"
#include "services/json_line_writer.h"

namespace services {

namespace {

using Json = nlohmann::ordered_json;

Json ToJson(const ParamValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

// Json is the ordered flavour, so keys come out in list order. A key given twice keeps its first
// position but takes the last value: a=1, b=2, a=3 gives {"a":3,"b":2}. An empty list gives {}
// rather than null, because the object is created up front.
Json ToJson(const Params& params) {
    Json object = Json::object();
    for (const auto& [key, value] : params) object[key] = ToJson(value);
    return object;
}

const char* ProgressionName(GameAnalyticsClient::Progression status) {
    switch (status) {
        case GameAnalyticsClient::Progression::Start: return "Start";
        case GameAnalyticsClient::Progression::Fail: return "Fail";
        case GameAnalyticsClient::Progression::Complete: return "Complete";
    }
    // Reached only by a value cast from outside the enum, since the three named ones return above.
    return "Start";
}

}  // namespace

// Members are initialised in declaration order, and file_ is declared before service_. The path is
// therefore built while the argument is still intact, and only then is the string moved; swapping
// the declarations would build the path from a moved-from string.
ServiceRecord::ServiceRecord(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                             std::string service)
    : writer_(writer), file_(dataDir / (service + ".jsonl")), service_(std::move(service)) {}

// A null `params` leaves the "params" key out, while a pointer to an empty list writes
// "params":{}. Fields share the top level with the four fixed keys, so a field must not be named
// "seq", "time", "service" or "call": it would replace that value.
void ServiceRecord::Record(std::string_view call, const Params& fields, const Params* params) {
    if (!writer_) return;
    Json line = Json::object();
    // Starts at 1 for each ServiceRecord, so the numbers begin again with a new client. The
    // counter has no lock, so calls on one client must not overlap.
    line["seq"] = ++seq_;
    line["time"] = engine::Now().UnixSeconds();
    line["service"] = service_;
    line["call"] = std::string(call);
    for (const auto& [key, value] : fields) line[key] = ToJson(value);
    if (params) line["params"] = ToJson(*params);
    // Indent -1 keeps the text on one line, and line breaks inside strings are escaped, so one
    // call stays one line. The replace handler puts U+FFFD in place of invalid UTF-8, where the
    // default handler would throw into the game's call.
    writer_->Append(file_, line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// ---- Firebase Analytics

FirebaseAnalyticsClient::FirebaseAnalyticsClient(JsonLineWriter* writer,
                                                 const std::filesystem::path& dataDir,
                                                 FirebaseSettings settings)
    : record_(writer, dataDir, "firebase"), settings_(settings) {}

bool FirebaseAnalyticsClient::CheckDependencies() {
    record_.Record("checkDependencies", {{"available", settings_.available}});
    return settings_.available;
}

// Passes an empty list instead of null, so an event without parameters still carries "params":{}
// and has the same shape as one from the other overload.
void FirebaseAnalyticsClient::LogEvent(std::string_view name) {
    const Params none;
    record_.Record("logEvent", {{"name", std::string(name)}}, &none);
}

void FirebaseAnalyticsClient::LogEvent(std::string_view name, const Params& params) {
    record_.Record("logEvent", {{"name", std::string(name)}}, &params);
}

// ---- GameAnalytics

GameAnalyticsClient::GameAnalyticsClient(JsonLineWriter* writer,
                                         const std::filesystem::path& dataDir,
                                         GameAnalyticsSettings settings)
    : record_(writer, dataDir, "gameanalytics"), settings_(std::move(settings)) {}

void GameAnalyticsClient::Initialize() {
    spdlog::debug("[services] GameAnalytics starts with game key {}", Masked(settings_.gameKey));
    record_.Record("initialize", {{"gameKey", Masked(settings_.gameKey)},
                                  {"secretKey", Masked(settings_.secretKey)}});
}

void GameAnalyticsClient::AddDesignEvent(std::string_view name) {
    record_.Record("designEvent", {{"name", std::string(name)}});
}

// Adds a "value" field that the overload above leaves out, so a value of 0 stays distinct from no
// value.
void GameAnalyticsClient::AddDesignEvent(std::string_view name, double value) {
    record_.Record("designEvent", {{"name", std::string(name)}, {"value", value}});
}

void GameAnalyticsClient::AddProgressionEvent(Progression status, std::string_view level01,
                                              std::string_view level02) {
    record_.Record("progressionEvent", {{"status", std::string(ProgressionName(status))},
                                        {"level01", std::string(level01)},
                                        {"level02", std::string(level02)}});
}

void GameAnalyticsClient::AddProgressionEvent(Progression status, std::string_view level01,
                                              std::string_view level02, int score) {
    // The cast names the integer alternative of ParamValue: a score of 120 is written as 120, not
    // as 120.0. A score of 0 is still written, unlike in the overload without one.
    record_.Record("progressionEvent", {{"status", std::string(ProgressionName(status))},
                                        {"level01", std::string(level01)},
                                        {"level02", std::string(level02)},
                                        {"score", static_cast<long long>(score)}});
}

void GameAnalyticsClient::SetCustomDimension(int number, std::string_view tag) {
    record_.Record("setCustomDimension",
                   {{"number", static_cast<long long>(number)}, {"tag", std::string(tag)}});
}

void GameAnalyticsClient::OnResume() { record_.Record("onResume", {}); }
void GameAnalyticsClient::OnPause() { record_.Record("onPause", {}); }

// ---- Facebook app events

FacebookClient::FacebookClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                               FacebookSettings settings)
    : record_(writer, dataDir, "facebook"), settings_(std::move(settings)) {}

// Runs to its end on the caller's thread: `done` is called before Init returns, so it must not
// rely on anything the caller sets up afterwards. An empty `done` is allowed.
void FacebookClient::Init(std::function<void(bool ok)> done) {
    const bool ok = !settings_.appId.empty();
    record_.Record("init", {{"appId", Masked(settings_.appId)}, {"ok", ok}});
    // Once true it stays true, even if a later Init reports false. It is set before `done` runs,
    // so the callback already sees the new state through IsInitialized().
    initialized_ = initialized_ || ok;
    if (done) done(ok);
}

void FacebookClient::ActivateApp() { record_.Record("activateApp", {}); }

void FacebookClient::LogAppEvent(std::string_view name, double valueToSum, const Params& params) {
    record_.Record("logAppEvent", {{"name", std::string(name)}, {"valueToSum", valueToSum}},
                   &params);
}

// ---- ThinkingData

ThinkingDataClient::ThinkingDataClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                                       ThinkingDataSettings settings, std::string installId)
    : record_(writer, dataDir, "thinkingdata"),
      settings_(std::move(settings)),
      installId_(std::move(installId)) {}

// With endpoints for SG and EU, "EU" takes its own and "IN" takes the SG one. If SG is not
// configured either, the line is still recorded, with an empty "serverUrl". The map's std::less<>
// allows the lookup by string_view without building a string.
void ThinkingDataClient::Init(std::string_view cluster) {
    auto it = settings_.endpoints.find(cluster);
    if (it == settings_.endpoints.end()) it = settings_.endpoints.find("SG");
    const std::string endpoint = it == settings_.endpoints.end() ? std::string() : it->second;
    record_.Record("init", {{"appId", Masked(settings_.appId)},
                            {"serverUrl", endpoint},
                            {"mode", std::string("NORMAL")},
                            {"timeZone", std::string("local")}});
}

// The account id goes only into the record; DistinctId() keeps returning the install id after a
// login.
void ThinkingDataClient::Login(std::string_view accountId) {
    record_.Record("login", {{"accountId", std::string(accountId)}});
}

void ThinkingDataClient::EnableAutoTrack() {
    record_.Record("enableAutoTrack", {{"events", std::string("ALL")}});
}

// The properties are recorded once and not kept, so the lines that Track writes later do not
// repeat them.
void ThinkingDataClient::SetSuperProperties(const Params& properties) {
    record_.Record("setSuperProperties", {}, &properties);
}

void ThinkingDataClient::SetDynamicSuperProperties(const Params& properties) {
    record_.Record("setDynamicSuperProperties", {}, &properties);
}

void ThinkingDataClient::Track(std::string_view name) {
    const Params none;
    record_.Record("track", {{"name", std::string(name)}}, &none);
}

void ThinkingDataClient::Track(std::string_view name, const Params& properties) {
    record_.Record("track", {{"name", std::string(name)}}, &properties);
}

void ThinkingDataClient::UserSet(const Params& properties) {
    record_.Record("userSet", {}, &properties);
}

// ---- Adjust

AdjustClient::AdjustClient(JsonLineWriter* writer, const std::filesystem::path& dataDir,
                           AdjustSettings settings)
    : record_(writer, dataDir, "adjust"), settings_(std::move(settings)) {}

// The texts are wrapped in std::string because a bare literal can convert to the bool alternative
// of ParamValue under older variant rules and would then be written as true.
void AdjustClient::Start(double delaySeconds) {
    record_.Record("start", {{"appToken", Masked(settings_.appToken)},
                             {"environment", std::string("production")},
                             {"logLevel", std::string("suppress")},
                             {"delayStart", delaySeconds}});
}

void AdjustClient::AddSessionCallbackParameter(std::string_view key, std::string_view value) {
    record_.Record("addSessionCallbackParameter",
                   {{"key", std::string(key)}, {"value", std::string(value)}});
}

void AdjustClient::TrackEvent(std::string_view token, const Params& callbackParameters) {
    // The key the token stands for is no secret and tells the record's reader what was sent.
    std::string key;
    // The map runs from key to token, so finding the key takes a scan over the values. There is no
    // early exit: if two keys share a token, the one last in key order is recorded. A token that
    // is not configured leaves `key` empty, and the event is recorded all the same.
    for (const auto& [name, value] : settings_.eventTokens)
        if (value == token) key = name;
    record_.Record("trackEvent", {{"event", key}, {"token", Masked(token)}}, &callbackParameters);
}

// Revenue and currency are written as given, without conversion, so an amount has meaning only
// together with the currency on its line.
void AdjustClient::TrackAdRevenue(std::string_view source, double revenue,
                                  std::string_view currency, std::string_view network,
                                  std::string_view adUnit, std::string_view placement) {
    record_.Record("trackAdRevenue", {{"source", std::string(source)},
                                      {"revenue", revenue},
                                      {"currency", std::string(currency)},
                                      {"network", std::string(network)},
                                      {"adUnit", std::string(adUnit)},
                                      {"placement", std::string(placement)}});
}

}  // namespace services
