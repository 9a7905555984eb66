/*
 * Runs the analytics code over service clients that write to files, and turns the lines of those
 * files into short texts for tests to compare. Start builds the store, engine, managers and
 * services in the order they depend on each other, Stop takes them down, and Sent flushes the
 * writer and reads what was added since the last read. The data folder and the read positions
 * outlive Stop, so one test can span several runs of the game.
 */
#include "analytics_fixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;

// Strings lose the quotes that dump() would add, and floats take fmt's shortest form, so 3.0 reads
// "3" and 0.025 stays "0.025". Integers and everything else fall through to dump().
std::string Text(const ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_float()) {
        std::string s = fmt::format("{}", v.get<double>());
        return s;
    }
    return v.dump();
}

// ordered_json keeps the keys in file order, so a test can compare the whole text. An empty object
// gives "{}".
std::string Map(const ordered_json& params) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : params.items()) {
        out += (first ? "" : ",") + k + "=" + Text(v);
        first = false;
    }
    return out + "}";
}

// A call without a form of its own is summed up by its bare name, so tests still see it. Fields
// read with line[...] must be present, because operator[] on a const object requires the key;
// optional ones are checked with contains first.
std::string Summary(const ordered_json& line) {
    const std::string service = line.value("service", "");
    const std::string call = line.value("call", "");
    const ordered_json params = line.contains("params") ? line["params"] : ordered_json::object();
    if (service == "gameanalytics") {
        if (call == "designEvent")
            return line["name"].get<std::string>() +
                   (line.contains("value") ? "=" + Text(line["value"]) : "");
        if (call == "progressionEvent")
            return line["status"].get<std::string>() + " " + line["level01"].get<std::string>() +
                   " " + line["level02"].get<std::string>() +
                   (line.contains("score") ? " " + Text(line["score"]) : "");
        if (call == "setCustomDimension")
            return "dim" + Text(line["number"]) + " " + line["tag"].get<std::string>();
        return call;
    }
    if (service == "firebase") {
        if (call == "logEvent") return line["name"].get<std::string>() + Map(params);
        return call;
    }
    if (service == "facebook") {
        if (call != "logAppEvent") return call;
        // A sum of 0 is taken as no value, so such an event shows its name without "=0".
        const double sum = line["valueToSum"].get<double>();
        return line["name"].get<std::string>() + (sum != 0 ? "=" + Text(line["valueToSum"]) : "") +
               (params.empty() ? "" : Map(params));
    }
    if (service == "thinkingdata") {
        if (call == "track") return line["name"].get<std::string>() + Map(params);
        if (call == "setSuperProperties") return "super" + Map(params);
        if (call == "setDynamicSuperProperties") return "dynamic" + Map(params);
        if (call == "userSet") return "user" + Map(params);
        return call;
    }
    if (service == "adjust") {
        if (call == "trackEvent") return "event " + line["event"].get<std::string>();
        if (call == "trackAdRevenue")
            return "revenue " + Text(line["revenue"]) + " " + line["network"].get<std::string>() +
                   " " + line["adUnit"].get<std::string>() + " " +
                   line["placement"].get<std::string>();
        return call;
    }
    return call;
}

}  // namespace

// Nothing is started here, so a test can still change config_ or device_ before it calls Start.
void AnalyticsFixture::SetUp() {
    engine::SetWallClock(&clock_);
    config_.adjust.eventTokens = {{"banner_tap", "bt0001"},       {"interstitial_tap", "it0001"},
                                  {"video_tap", "vt0001"},        {"game_complete_5", "gc0005"},
                                  {"game_complete_10", "gc0010"}, {"game_complete_40", "gc0040"}};
    config_.facebook.appId = "fb-app";
    device_.appVersion = "2.0";
    device_.region = "DE";
}

void AnalyticsFixture::TearDown() {
    Stop();
    // The global clock pointer must not outlive clock_, which is destroyed with the fixture.
    engine::SetWallClock(nullptr);
}

void AnalyticsFixture::Start(bool initManager) {
    store_ = std::make_unique<engine::Preferences>(dir_ / "prefs.sqlite");
    // Bound before the managers are created, so that they find the stored preferences.
    KXPlayerPrefs::Bind(store_.get());
    headless_ = std::make_unique<engine::HeadlessEngine>();
    EventManager::Create();
    services_ = std::make_unique<AnalyticsServices>(dir_.path(), config_, device_);
    PlayerManager* player = PlayerManager::Create();
    SettingManager* settings = SettingManager::Create(PlayerHooks{});
    manager_ = AnalyticsManager::Create();
    game_ = SolitaireAnalytics::Create(services_->GameServices(manager_, player, settings));
    // Init comes last because its ready notice is game analytics' first resume, so game_ must
    // exist by then.
    if (initManager) manager_->Init(services_->MakeSinks());
}

// The store goes last and is unbound before it is destroyed, so no bound pointer dangles. Calling
// this twice, or before the first Start, does no harm.
void AnalyticsFixture::Stop() {
    headless_.reset();
    services_.reset();
    KXPlayerPrefs::Bind(nullptr);
    store_.reset();
    manager_ = nullptr;
    game_ = nullptr;
}

SentCalls AnalyticsFixture::Sent() {
    if (services_) services_->writer().Flush();
    SentCalls sent;
    const std::pair<const char*, std::vector<std::string>*> files[] = {
        {"gameanalytics", &sent.ga},
        {"firebase", &sent.firebase},
        {"facebook", &sent.facebook},
        {"thinkingdata", &sent.thinking},
        {"adjust", &sent.adjust}};
    for (const auto& [service, out] : files) {
        std::ifstream in(dir_ / (std::string(service) + ".jsonl"));
        size_t n = 0;
        for (std::string text; std::getline(in, text); ++n) {
            if (n < read_[service]) continue;
            // Parsing without exceptions lets a broken line fail the test with its text while the
            // rest is still read.
            const ordered_json line = ordered_json::parse(text, nullptr, false);
            EXPECT_FALSE(line.is_discarded()) << text;
            if (!line.is_discarded()) out->push_back(Summary(line));
        }
        read_[service] = n;
    }
    return sent;
}

// The filter works on the summary text, so an event whose own name begins with "super", "dynamic"
// or "user" is dropped as well.
std::vector<std::string> AnalyticsFixture::Events(const std::vector<std::string>& calls) {
    std::vector<std::string> events;
    for (const std::string& c : calls)
        if (c.rfind("super", 0) != 0 && c.rfind("dynamic", 0) != 0 && c.rfind("user", 0) != 0 &&
            c != "init" && c != "initialize" && c != "login" && c != "enableAutoTrack" &&
            c != "activateApp" && c != "checkDependencies" && c != "onPause" && c != "onResume")
            events.push_back(c);
    return events;
}
