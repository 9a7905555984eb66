/*
 * Decides by local calendar day whether a login gift is due and records each gift that is handed
 * out. ShowLoginGift only asks; GetDataGift counts the gift through AcquireGift and moves the
 * stored date to today, after which ShowLoginGift answers false for the rest of the day. Init
 * gives a store without a date today's date, so the first gift comes on a later day.
 */
#include "player/data_login_gift.h"

#include <fmt/format.h>

#include <cstdio>

#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "player/counters.h"
#include "player/player_manager.h"

namespace {

int ReadCount(const char* key) {
    const int value = KXPlayerPrefs::GetInt(key, 0);
    if (value >= 0) return value;
    KXLog::Warning("DataLoginGift: stored {} = {} is negative; read as 0", key, value);
    return 0;
}

// "yyyy-MM-dd" of a real calendar day, else nullopt.
std::optional<engine::CivilTime> ParseDate(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    // The trailing %c finds leftovers: "2024-3-15x" also has ten characters but converts four
    // items and is refused, while "2024-03-15" converts three.
    if (text.size() != 10 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) {
        return std::nullopt;
    }
    // The month is checked first, so DaysInMonth is called only with 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > engine::DaysInMonth(year, month))
        return std::nullopt;
    return engine::CivilTime{year, month, day, 0, 0, 0};
}

}  // namespace

void DataLoginGift::Init() {
    if (KXPlayerPrefs::GetString(Prefs_LoginGift_LastDate).empty())
        SaveGiftTime(engine::Now().Local());
    giftCoinTime = ReadCount(Prefs_LoginGift_Coin);
    giftMagicWandTime = ReadCount(Prefs_LoginGift_MagicWand);
}

void DataLoginGift::SaveGiftTime(const engine::CivilTime& date) {
    const std::string text = fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
    KXLog::Debug("Prefs_LoginGift_LastDate : {}", KXLog::Cut(text));
    KXPlayerPrefs::SaveString(Prefs_LoginGift_LastDate, text);
}

engine::CivilTime DataLoginGift::LastGiftTime() const {
    const std::string text = KXPlayerPrefs::GetString(Prefs_LoginGift_LastDate);
    if (const auto date = ParseDate(text)) return *date;
    if (!text.empty())
        KXLog::Warning("DataLoginGift: stored date \"{}\" unreadable; taken as now",
                       KXLog::Cut(text));
    return engine::Now().Local();
}

bool DataLoginGift::ShowLoginGift() const {
    if (!player_ || player_->IsFirstPlay()) return false;
    const engine::CivilTime last = LastGiftTime();
    const engine::CivilTime now = engine::Now().Local();
    // Whole days from the last gift day's midnight to now: any moment of a later calendar day.
    const int64_t elapsed =
        engine::UnixFromCivil(now) - engine::UnixFromCivil({last.year, last.month, last.day});
    // For a last gift on 10 March, 23:59:59 that day gives 86399 and false, the following midnight
    // 86400 and true. A clock set back to an earlier day gives a negative value, hence false.
    return elapsed >= 86400;
}

DataGift DataLoginGift::GetDataGift() {
    DataGift gift(RewardType::MagicWand, GiftFrom::Login, 1);
    AcquireGift(gift);
    return gift;
}

void DataLoginGift::AcquireGift(const DataGift& gift) {
    // One gift raises its counter by one whatever its count says; other kinds raise neither, yet
    // Save still sets the date to today.
    if (gift.rewardType == RewardType::MagicWand)
        giftMagicWandTime = player_counters::SaturatingAdd(giftMagicWandTime, 1);
    else if (gift.rewardType == RewardType::Coin)
        giftCoinTime = player_counters::SaturatingAdd(giftCoinTime, 1);
    Save();
}

void DataLoginGift::Save() {
    KXPlayerPrefs::SetInt(Prefs_LoginGift_Coin, giftCoinTime);
    KXPlayerPrefs::SetInt(Prefs_LoginGift_MagicWand, giftMagicWandTime);
    // Comes last because its flush also carries the two counters set above.
    SaveGiftTime(engine::Now().Local());
}
