#pragma once
// The daily login gift: one magic wand per calendar day for a returning player. DataLoginGift
// remembers the date of the last gift ("yyyy-MM-dd") and how many gifts of each kind were given.

#include <string>

#include "engine/wall_clock.h"
#include "foundation/singleton.h"

enum class RewardType : int { Unknow = 0, Coin = 1, MagicWand = 2, Shuffle = 3 };
enum class GiftFrom : int { Unknow = 0, AdVideo = 1, Login = 2 };

struct DataGift {
    RewardType rewardType = RewardType::Unknow;
    int count = 0;
    GiftFrom from = GiftFrom::Unknow;

    DataGift() = default;
    DataGift(RewardType type, GiftFrom origin) : rewardType(type), from(origin) {}
    DataGift(RewardType type, GiftFrom origin, int amount)
        : rewardType(type), count(amount), from(origin) {}
};

class PlayerManager;

class DataLoginGift : public Singleton<DataLoginGift> {
public:
    static constexpr const char* Prefs_LoginGift_LastDate = "Prefs_LoginGift_LastDate";
    static constexpr const char* Prefs_LoginGift_Coin = "Prefs_LoginGift_Coin";
    static constexpr const char* Prefs_LoginGift_MagicWand = "Prefs_LoginGift_MagicWand";

    // `player` (not owned) tells whether this is the first play; the scene makes the gift
    // after player data.
    explicit DataLoginGift(const PlayerManager* player = nullptr) : player_(player) {}

    int giftCoinTime = 0;
    int giftMagicWandTime = 0;

    // Stores the date as "yyyy-MM-dd", flushed.
    void SaveGiftTime(const engine::CivilTime& date);
    // Midnight of the stored date; now when absent or unreadable.
    engine::CivilTime LastGiftTime() const;
    // Not a first play, and the last gift was on an earlier calendar day.
    bool ShowLoginGift() const;
    // One magic wand from the login, already counted (and today recorded as the gift date).
    DataGift GetDataGift();
    void AcquireGift(const DataGift& gift);
    // Stores both counters and today as the last gift date.
    void Save();

protected:
    void Init() override;

private:
    const PlayerManager* player_;
};
