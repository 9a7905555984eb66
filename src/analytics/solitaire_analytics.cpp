/*
 * Turns what happens in the game, the ads and the app's life cycle into events for several
 * analytics services, and keeps a stored record of counts. Init must run first: it loads the
 * record and creates the milestone object that level starts, wins and Resume use without a check.
 * Game events raise counters in the record and go out through the LogEvent overloads, which shape
 * them for each service. Resume rolls the record over on a new day, and Pause, wins and funnel
 * steps save it. Services are optional and are checked for null before use.
 */
#include "analytics/solitaire_analytics.h"

#include <nlohmann/json.hpp>

#include "analytics/adjust_manager.h"
#include "analytics/analytics_manager.h"
#include "analytics/kx_thinking_analytics.h"
#include "analytics/tai_chi_plus.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "services/analytics_clients.h"

namespace {

using Mode = AnalyticsAbstract::Mode;
// The game type that gets "Daily_" group keys; other types get "Main_" keys.
constexpr int kDailyGameType = 1;

int64_t DayNumber(const engine::CivilTime& t) {
    return engine::DaysFromCivil(t.year, t.month, t.day);
}

// A stored time stamp's date: the seconds added to 1970-01-01.
engine::CivilTime StampDate(int64_t unixSeconds) { return engine::CivilFromUnix(unixSeconds); }

std::string DateText(const engine::CivilTime& t) {
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

}  // namespace

SolitaireAnalytics::SolitaireAnalytics(SolitaireAnalyticsServices services)
    : services_(std::move(services)) {}

// ---- keys

std::string SolitaireAnalytics::GroupKey(int difficulty, int levelCode, int gameType) {
    // The difficulty fills both places, so difficulty 2 gives "Daily_2_02" whatever the level
    // code.
    if (gameType == kDailyGameType) return fmt::format("Daily_{0}_{0:02}", difficulty);
    // Codes up to kDealsPerGroup form group 1; above that the group is the whole-number quotient
    // plus one.
    const int group = levelCode <= kDealsPerGroup ? 1 : levelCode / kDealsPerGroup + 1;
    return fmt::format("Main_{}_{:02}", difficulty, group);
}

// Padded to five digits, so 42 becomes "L00042" and the keys sort in level order.
std::string SolitaireAnalytics::IndexKey(int levelCode) { return fmt::format("L{:05}", levelCode); }

std::string SolitaireAnalytics::EventKey(int difficulty, int levelCode, int gameType) {
    // For a daily game of difficulty 2 and level code 42 this gives "Daily_2_02:L00042".
    return GroupKey(difficulty, levelCode, gameType) + ":" + IndexKey(levelCode);
}

// ---- send forms

void SolitaireAnalytics::LogEvent(std::string_view key) {
    // The manager is addressed once per mode, here and in the overloads below, because GA and
    // Firebase take values in different forms. ThinkingData is reached directly, not through the
    // manager.
    if (AnalyticsManager* m = services_.manager) {
        m->OnEvent(key, Mode::GA);
        m->OnEvent(key, Mode::Firebase);
    }
    if (services_.thinking) services_.thinking->Track(key);
}

void SolitaireAnalytics::LogEvent(std::string_view key, const std::string& value) {
    if (AnalyticsManager* m = services_.manager) {
        // For GA the value becomes part of the event name, as in "play_click:name"; Firebase gets
        // it as a value of its own.
        m->OnEvent(fmt::format("{}:{}", key, value), Mode::GA);
        m->OnEvent(key, value, Mode::Firebase);
    }
    if (services_.thinking) {
        const EventMap one{{std::string(key), value}};
        services_.thinking->Track(key, &one);
    }
}

void SolitaireAnalytics::LogEvent(std::string_view key, const EventMap& values) {
    if (AnalyticsManager* m = services_.manager) {
        // GA gets one event per entry, while Firebase and ThinkingData get a single event with the
        // whole map. The three entries of "free_game_start" thus make three GA events, one of them
        // "free_game_start:is_autobg:1". An empty map sends GA nothing, and ThinkingData refuses
        // it.
        for (const auto& [name, value] : values)
            m->OnEvent(fmt::format("{}:{}:{}", key, name, value), Mode::GA);
        m->OnEvent(key, values, Mode::Firebase);
    }
    if (services_.thinking) services_.thinking->Track(key, &values);
}

// ---- start

void SolitaireAnalytics::Init() {
    if (engine::HasCurrent()) engine::Current().CreateNode("ThinkingAnalytics");
    if (services_.thinking) services_.thinking->Init(services_.device.region);
    // Must come before Resume can run, since Resume compares today with the stamps loaded here.
    LoadRecord();
    isFirstPlayer = KXPlayerPrefs::GetBool(Event_IsFirstPlayer, true);
    // Play time already on record means an existing player, who must not be reported as starting a
    // first game; the answer is stored so that later runs agree.
    if (isFirstPlayer && services_.player && services_.player->PlayTime > 0) {
        isFirstPlayer = false;
        KXPlayerPrefs::SaveBool(Event_IsFirstPlayer, false);
    }
    // Created even when the manager is null, so the calls on it need no check of their own.
    gameAnalytics_ = std::make_unique<KXGameAnalytics>(services_.manager);
    if (services_.settings) difficulty = services_.settings->GetDifficulty();
    // Resume gives up while the manager is not ready; this message lets it run once the manager
    // has started.
    Messenger::AddListener<>(AnalyticsManager::MESSAGE_ANALYTICS_INIT, [this] { Resume(); });
}

void SolitaireAnalytics::LoadRecord() {
    const std::string text = KXPlayerPrefs::GetString(PrefsKey_AnalysicSave);
    // With exceptions turned off, bad text yields a discarded value, which is not an object and so
    // takes the fresh-record path below.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    AnalyicsSave s;
    const int64_t now = engine::Now().UnixSeconds();
    // Defaults are set before reading, so a field absent from an older record keeps a sensible
    // value: both stamps are now and the version is the running one.
    s.loginTimeSpan = now;
    s.firstLoginTimeSpan = now;
    s.firstLoginVersion = services_.device.appVersion;
    if (text.empty() || !j.is_object()) {
        if (!text.empty()) KXLog::Warning("[Analytics] the stored record does not parse; anew");
        analyicsSave_ = s;
        SaveRecord();
        return;
    }
    // Copies a field only when the key exists and holds the matching JSON type, since get would
    // throw on a mismatch. A count stored as text or as 3.0 is therefore passed over and the
    // default stays.
    auto get = [&](const char* key, auto& field) {
        const auto it = j.find(key);
        if (it == j.end()) return;
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) {
            if (it->is_boolean()) field = it->get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (it->is_string()) field = it->get<std::string>();
        } else {
            if (it->is_number_integer()) field = it->get<T>();
        }
    };
    get("loginTimeSpan", s.loginTimeSpan);
    get("isFirst", s.isFirst);
    get("firstLoginTimeSpan", s.firstLoginTimeSpan);
    get("loginTimes", s.loginTimes);
    get("loginDayTimes", s.loginDayTimes);
    get("playerStep", s.playerStep);
    get("freeGameStart", s.freeGameStart);
    get("freeGameComplete", s.freeGameComplete);
    get("dailyGameStart", s.dailyGameStart);
    get("dailyGameComplete", s.dailyGameComplete);
    get("wandUse", s.wandUse);
    get("shuffleUse", s.shuffleUse);
    get("adRewardVideoCount", s.adRewardVideoCount);
    get("adIntiCount", s.adIntiCount);
    get("firstLoginVersion", s.firstLoginVersion);
    get("isFreeGameComplete", s.isFreeGameComplete);
    analyicsSave_ = s;
}

void SolitaireAnalytics::SaveRecord() {
    // The key names must match those in LoadRecord exactly; a field added to only one of the two
    // is lost at the next start.
    const AnalyicsSave& s = analyicsSave_;
    const nlohmann::json j = {{"loginTimeSpan", s.loginTimeSpan},
                              {"isFirst", s.isFirst},
                              {"firstLoginTimeSpan", s.firstLoginTimeSpan},
                              {"loginTimes", s.loginTimes},
                              {"loginDayTimes", s.loginDayTimes},
                              {"playerStep", s.playerStep},
                              {"freeGameStart", s.freeGameStart},
                              {"freeGameComplete", s.freeGameComplete},
                              {"dailyGameStart", s.dailyGameStart},
                              {"dailyGameComplete", s.dailyGameComplete},
                              {"wandUse", s.wandUse},
                              {"shuffleUse", s.shuffleUse},
                              {"adRewardVideoCount", s.adRewardVideoCount},
                              {"adIntiCount", s.adIntiCount},
                              {"firstLoginVersion", s.firstLoginVersion},
                              {"isFreeGameComplete", s.isFreeGameComplete}};
    KXPlayerPrefs::SaveString(PrefsKey_AnalysicSave, j.dump());
}

std::string SolitaireAnalytics::BackdropId() const {
    return services_.settings ? services_.settings->GetBackdropId() : std::string();
}

// ---- levels

void SolitaireAnalytics::LevelStart(int diff, int code, int type) {
    // The difficulty is kept because UseMagicWand is not given one and builds its key from this
    // value.
    difficulty = diff;
    levelCode = code;
    gameType = type;
    levelState = LevelState::Start;
    if (services_.manager) {
        services_.manager->OnEvent(Event_Level_Start);
        // The replay and win reports build their keys in the same way, so one level carries the
        // same names from start to end.
        services_.manager->StartLevel(GroupKey(diff, code, type), IndexKey(code));
    }
    // May be reached on many starts in a run; OnFirstGameStart itself lets only the first one
    // through.
    if (isFirstPlayer) gameAnalytics_->OnFirstGameStart();
}

void SolitaireAnalytics::LevelReplay(int diff, int code, int type) {
    if (services_.manager) {
        services_.manager->OnEvent(Event_Level_Replay);
        // A replay is reported as a failed attempt at the level. It leaves levelState and the win
        // milestones alone.
        services_.manager->FailLevel(GroupKey(diff, code, type), IndexKey(code));
    }
}

void SolitaireAnalytics::LevelComplete(int diff, int code, int type, int score) {
    levelState = LevelState::Finish;
    if (services_.manager) {
        services_.manager->OnEvent(Event_Level_Complete);
        services_.manager->FinishLevel(GroupKey(diff, code, type), IndexKey(code), score);
    }
    // Counts towards the win milestones only if a first game start has been recorded.
    gameAnalytics_->OnGameComplete();
}

void SolitaireAnalytics::FreeGameStart() {
    // Raised before the event, so the first free game of the day reports 1. The new count stays in
    // memory until the next SaveRecord.
    ++analyicsSave_.freeGameStart;
    analyicsSave_.isFreeGameComplete = false;
    const bool autoBg = services_.settings && services_.settings->IsAutoBackdrop();
    LogEvent("free_game_start",
             EventMap{{"free_game_start", std::to_string(analyicsSave_.freeGameStart)},
                      {"current_bg_id", BackdropId()},
                      {"is_autobg", autoBg ? "1" : "0"}});
    LogEvent("game_start");
}

void SolitaireAnalytics::DailyGameStart(const engine::CivilTime& date) {
    ++analyicsSave_.dailyGameStart;
    // Shared by free and daily games despite its name: a start clears it, a win sets it, and Pause
    // reports it as "is_complete".
    analyicsSave_.isFreeGameComplete = false;
    LogEvent("daily_game_start", EventMap{{"current_month", std::to_string(date.month)},
                                          {"current_date", std::to_string(date.day)}});
    LogEvent("game_start");
}

void SolitaireAnalytics::FreeGameComplete(int wandUses, int shuffleUses) {
    // Must precede GameCompleteStep, which reads today's wins and saves the record.
    ++analyicsSave_.freeGameComplete;
    analyicsSave_.isFreeGameComplete = true;
    LogEvent("free_game_complete",
             EventMap{{"today_complete_num", std::to_string(analyicsSave_.freeGameComplete)},
                      {"wand_use_num", std::to_string(wandUses)},
                      {"shuffleUseNum", std::to_string(shuffleUses)}});
    GameCompleteStep();
}

void SolitaireAnalytics::DailyGameComplete(const engine::CivilTime& date) {
    ++analyicsSave_.dailyGameComplete;
    analyicsSave_.isFreeGameComplete = true;
    // Sent as they are when there is no player data.
    int completeDate = 1;
    int completeMonth = 0;
    if (services_.player) {
        DataDaily& daily = services_.player->GetDataDaily();
        // Reports one more than the count held at this moment, so 4 stored days give 5; the month
        // count goes out unchanged.
        completeDate = daily.GetCompleteCount(date.year, date.month) + 1;
        completeMonth = daily.GetCompleteMonthCount(date.year, date.month);
    }
    LogEvent("daily_game_complete", EventMap{{"current_month", std::to_string(date.month)},
                                             {"current_date", std::to_string(date.day)},
                                             {"complete_date", std::to_string(completeDate)},
                                             {"complete_month", std::to_string(completeMonth)}});
    GameCompleteStep();
}

void SolitaireAnalytics::GameCompleteStep() {
    // The caller has already added the win it reports, so the figure includes the game just
    // finished.
    const int wins = analyicsSave_.TodayWins();
    LogEvent("user_game_num", std::to_string(wins));
    if (services_.adjust) {
        services_.adjust->TrackGameCompleteEvent(wins);
        // Holds only while the record counts a single login day.
        if (analyicsSave_.loginDayTimes == 1) services_.adjust->TrackFirstDayCompleteEvent();
    }
    LogEvent("game_complete");
    SaveRecord();
}

// ---- power-ups and buttons

void SolitaireAnalytics::UseMagicWand(int code, int type) {
    // The difficulty comes from the last LevelStart, or from the settings if no level has started
    // since Init.
    if (services_.manager)
        services_.manager->OnEvent(
            fmt::format("RSMagicWand:{}:{}", RSSinkGame, EventKey(difficulty, code, type)));
    const int held = services_.player ? services_.player->MagicWandCount : 0;
    // The use count is read before it is raised below, so only the first recorded use sends "1".
    LogEvent("wand_use", EventMap{{"is_first", analyicsSave_.wandUse == 0 ? "1" : "0"},
                                  {"wand_num", std::to_string(held)}});
    ++analyicsSave_.wandUse;
}

void SolitaireAnalytics::UseShuffle() {
    const int held = services_.player ? services_.player->ShuffleCount : 0;
    // The number of shuffles held goes out under the key "wand_num", the same key that
    // UseMagicWand uses.
    LogEvent("shuffle_use", EventMap{{"is_first", analyicsSave_.shuffleUse == 0 ? "1" : "0"},
                                     {"wand_num", std::to_string(held)}});
    ++analyicsSave_.shuffleUse;
}

void SolitaireAnalytics::RVMagicWand(std::string_view action) {
    // Goes to the manager alone, with the action as part of the name; ThinkingData is not called
    // from here.
    if (services_.manager) services_.manager->OnEvent(fmt::format("RVMagicWand:{}", action));
}

void SolitaireAnalytics::LogMagicWandOpen(bool on) {
    if (services_.manager) services_.manager->OnEvent(fmt::format("MagicWandOpen:{}", Bool(on)));
}

void SolitaireAnalytics::Hint() {
    // Without player data the win rate is reported as 0.
    const int winRate =
        services_.player ? services_.player->GetDataStatistics().GetTotalWinRate() : 0;
    LogEvent("hint_click",
             EventMap{{"win_rate", std::to_string(winRate)},
                      {"reward_show_num", std::to_string(analyicsSave_.adRewardVideoCount)}});
}

void SolitaireAnalytics::Undo(int faceDownCards) {
    const int winRate =
        services_.player ? services_.player->GetDataStatistics().GetTotalWinRate() : 0;
    LogEvent("undo_click",
             EventMap{{"win_rate", std::to_string(winRate)},
                      {"reward_show_num", std::to_string(analyicsSave_.adRewardVideoCount)},
                      {"lock_card_num", std::to_string(faceDownCards)}});
}

void SolitaireAnalytics::OptionClick() { LogEvent("option_click"); }

void SolitaireAnalytics::ThemeClick(const std::string& backdropId, bool changed) {
    LogEvent("theme_click", EventMap{{"click_name", backdropId}, {"is_bg_change", Bool(changed)}});
}

void SolitaireAnalytics::RateStar(int stars) {
    LogEvent("rate_star", EventMap{{"star_num", std::to_string(stars)}});
}

void SolitaireAnalytics::Guide(int page) {
    // Page 4 is the one that does not count as a skip: page 2 sends "1" and "2", page 4 sends "0"
    // and "4".
    LogEvent("new_guide",
             EventMap{{"is_skip", page != 4 ? "1" : "0"}, {"skip_page", std::to_string(page)}});
}

void SolitaireAnalytics::PlayClick(const std::string& name) { LogEvent("play_click", name); }

void SolitaireAnalytics::MoreGameClick(const std::string& key) { LogEvent("more_game_click", key); }

// ---- funnel

void SolitaireAnalytics::PlayerStep(int step) {
    // Steps are accepted strictly in order: with 3 stored, only 4 passes, so repeats and jumps are
    // ignored. The second test keeps the index below inside the table once all steps are done.
    if (step != analyicsSave_.playerStep + 1 ||
        analyicsSave_.playerStep >= static_cast<int>(AnalyicsKey::steps.size())) {
        KXLog::Debug("[Analytics] PlayerStep {} ignored after {}", step, analyicsSave_.playerStep);
        return;
    }
    // The table starts at 0, so the old step is the index of the new one: step 4 is named by entry
    // 3.
    const char* name = AnalyicsKey::steps[static_cast<size_t>(analyicsSave_.playerStep)];
    KXLog::Debug("[Analytics] PlayerStep {} {}", step, name);
    analyicsSave_.playerStep = step;
    // Saved before the event goes out, so a restart does not report the same step again.
    SaveRecord();
    LogEvent(fmt::format("step{}", step), std::string(name));
}

void SolitaireAnalytics::PlayerStepLevelStart() {
    // Level starts fill two places in the funnel, steps 16 and 18, and wins fill 17 and 19. At any
    // other stored step a start changes nothing.
    if (analyicsSave_.playerStep == 15) PlayerStep(16);
    else if (analyicsSave_.playerStep == 17) PlayerStep(18);
}

void SolitaireAnalytics::PlayerStepLevelComplete() {
    // Step 17 needs 16 and step 19 needs 18, so a win moves the funnel only after the start that
    // belongs to it.
    if (analyicsSave_.playerStep == 16) PlayerStep(17);
    else if (analyicsSave_.playerStep == 18) PlayerStep(19);
}

// ---- ads

void SolitaireAnalytics::OnAdSdkEvent(std::string_view event) {
    // Names not listed here are dropped without a log line.
    if (event == "banner_click") {
        LogEvent("banner_ad_click");
    } else if (event == "interstitial_opened") {
        ++analyicsSave_.adIntiCount;
        LogEvent("interstitial_ad_show");
    } else if (event == "interstitial_click") {
        LogEvent("interstitial_ad_click");
    } else if (event == "rewardvideo_click") {
        LogEvent("reward_ad_click");
    } else if (event == "rewardvideo_opened") {
        // Counted when the video opens, not when it is clicked; Hint and Undo report this number
        // as "reward_show_num".
        ++analyicsSave_.adRewardVideoCount;
        LogEvent("reward_ad_show");
    }
}

void SolitaireAnalytics::OnImpression(double revenue, std::string_view network,
                                      std::string_view adUnit, std::string_view placement) {
    // The placement goes to Adjust alone; the other receivers are not given it.
    if (services_.adjust)
        services_.adjust->TrackISImpressionData(revenue, network, adUnit, placement);
    if (services_.taiChi) services_.taiChi->OnAdRevenuePaid(revenue, network, adUnit);
    // Firebase gets the impression on Android only. The ad unit fills both the format and the unit
    // name.
    if (services_.device.isAndroid && services_.firebase)
        services_.firebase->LogEvent("ad_impression", {{"ad_platform", std::string("ironSource")},
                                                       {"ad_source", std::string(network)},
                                                       {"ad_format", std::string(adUnit)},
                                                       {"ad_unit_name", std::string(adUnit)},
                                                       {"currency", std::string("USD")},
                                                       {"value", revenue}});
}

// ---- life cycle

void SolitaireAnalytics::Resume() {
    // Leaving here changes nothing in the record, so the day change and "app_start" are handled in
    // full by a later call.
    if (!services_.manager || !services_.manager->IsReady()) return;
    AnalyicsSave& s = analyicsSave_;
    // Runs on each pass, but a milestone already flagged is not sent again.
    gameAnalytics_->OnLogin();
    const engine::CivilTime today = engine::Now().Local();
    const std::string language = services_.settings ? services_.settings->GetLanguage() : "";
    const std::string campaign = services_.adjust ? services_.adjust->GetCampaign() : "";
    // Runs on the first ready pass of an installation; the cleared flag is stored by SaveRecord
    // further down.
    if (s.isFirst) {
        if (services_.thinking)
            services_.thinking->SetSuperProperties(
                {{"platform", services_.device.platform},
                 {"app_version", services_.device.appVersion},
                 {"app_language", language},
                 {"device_type", std::string(services_.device.isTablet ? "pad" : "phone")},
                 {"device_model", services_.device.model},
                 {"first_login_time", DateText(StampDate(s.firstLoginTimeSpan))},
                 {"first_login_version", services_.device.appVersion},
                 {"first_login_country", services_.device.region},
                 {"first_login_channel_id", campaign}});
        s.isFirst = false;
    }
    // Compares day numbers, not elapsed seconds, so a second resume on the same day skips the
    // block. A stamp later than today, as after the clock was set back, skips it too.
    if (DayNumber(StampDate(s.loginTimeSpan)) < DayNumber(today)) {
        const int64_t d = DayNumber(today) - DayNumber(StampDate(s.firstLoginTimeSpan));
        if (d > 0) {
            // Only an exact match is reported: 7 days after the first login sends "Retention7",
            // while 8 days sends nothing.
            for (int named : {1, 7, 15, 30, 60})
                if (d == named && services_.manager)
                    services_.manager->OnEvent(fmt::format("Retention{}", named), Mode::Firebase);
            ++s.loginDayTimes;
        }
        // Moving the stamp to now is what keeps the day change from being counted twice.
        s.loginTimeSpan = engine::Now().UnixSeconds();
        ++s.loginTimes;
        // These counts are per day. They must be cleared before the properties below read them, or
        // yesterday's games would be reported as today's.
        s.freeGameStart = s.freeGameComplete = 0;
        s.dailyGameStart = s.dailyGameComplete = 0;
    }
    if (services_.thinking) {
        // Set before "app_start", so that event already goes out with the current figures.
        DynamicProp prop;
        prop.last_login_time = DateText(today);
        prop.last_login_game_num = s.TodayStarts();
        prop.is_left_hand = services_.settings && services_.settings->IsLeftHand() ? 1 : 0;
        prop.user_play_day = s.loginDayTimes;
        prop.user_game_num = s.TodayWins();
        prop.free_bg_id = BackdropId();
        services_.thinking->SetDynamicSuperProperties(prop);
    }
    LogEvent("app_start",
             EventMap{{"free_bg_id", BackdropId()}, {"resume_from_bg", Bool(isResume)}});
    if (services_.thinking)
        services_.thinking->UserSet(
            {{"old_user", s.loginDayTimes > 1},
             {"update_user", services_.device.appVersion != s.firstLoginVersion}});
    SaveRecord();
    if (!isResume) {
        // Auto tracking is switched on once per run, after the super properties are in place.
        if (services_.thinking) services_.thinking->EnableAutoTrack();
        isResume = true;
    }
}

void SolitaireAnalytics::Pause() {
    // Stops Tick, so time in the background does not add to the play time.
    isPause = true;
    LogEvent("app_end", EventMap{{"today_game_num", std::to_string(analyicsSave_.TodayWins())},
                                 {"is_complete", Bool(analyicsSave_.isFreeGameComplete)}});
    // The system may end a paused app without another call, so counts held only in memory are
    // stored here.
    SaveRecord();
}

void SolitaireAnalytics::OnApplicationPause(bool paused) {
    if (paused) {
        Pause();
        return;
    }
    // Cleared before Resume and whatever its outcome, so Tick runs again even if the manager is
    // not ready.
    isPause = false;
    Resume();
}

void SolitaireAnalytics::Tick(float dt) {
    if (isPause) return;
    // Counts down to the next full second. A frame adds at most one second, so a stall of 3
    // seconds counts as 1.
    timerFlag -= dt;
    if (timerFlag > 0) return;
    ++inGameSeconds;
    timerFlag = 1;
    // The longest time is tested first and at most one event goes out per counted second. At 600
    // the two upper tests fail and "duration_10m" is sent; at 601 its flag is set and so is the
    // 5-minute one, so nothing is.
    if (inGameSeconds >= 1800 && !duration_30m) {
        duration_30m = true;
        LogEvent("duration_30m");
    } else if (inGameSeconds >= 1200 && !duration_20m) {
        duration_20m = true;
        LogEvent("duration_20m");
    } else if (inGameSeconds >= 600 && !duration_10m) {
        duration_10m = true;
        LogEvent("duration_10m");
    } else if (inGameSeconds >= 300 && !duration_5m) {
        duration_5m = true;
        LogEvent("duration_5m");
    }
}
