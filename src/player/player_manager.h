#pragma once
// PlayerManager: the player's progress counters, written through to the store (with a flush)
// on every change, and the three progress records it owns (statistics, today's results, the
// daily challenge). DataGameOpts decides whether a normal deal must come from the winnable
// library and holds the interstitial spacing from the remote configuration.

#include <functional>

#include "foundation/singleton.h"
#include "player/data_daily.h"
#include "player/data_game_score.h"
#include "player/data_statistics.h"
#include "player/player_hooks.h"

class PlayerManager : public Singleton<PlayerManager> {
public:
    static constexpr int kDefaultMagicWands = 3;
    static constexpr int kDefaultShuffles = 1;

    // `remoteValues` (not owned, may be null until the ad configuration exists) tunes the
    // interstitial spacing of DataGameOpts.
    explicit PlayerManager(IRemoteValues* remote = nullptr) : remoteValues(remote) {}
    IRemoteValues* remoteValues = nullptr;

    int PlayTime = 0;
    bool FirstWin = false;
    bool FirstStart = false;
    int MagicWandCount = kDefaultMagicWands;
    int ShuffleCount = kDefaultShuffles;
    int ContinuousRandomDeal = 0;
    bool IsRandomDeal = false;
    int OpenTheme = 0;
    int OpenOption = 0;

    void SavePlayTime();
    bool IsFirstPlay() const { return PlayTime == 0; }
    void CheckFirstWin();
    void CheckFirstStart();
    // Both add delta (negative to use one up) and never go below 0; post "UI_MagicWand_Refresh".
    void SetMagicWandCount(int delta);
    void AddMagicWand(int delta) { SetMagicWandCount(delta); }
    void AddShuffleCount(int delta);
    // For every normal or winnable deal: whether it is a random one (a winnable deal: false).
    void SetRandomDeal(bool isRandom);
    void AddOpenTheme();
    void AddOpenOption();

    int GetSuitStatisticsBestScore(int difficulty) const {
        return statistics.GetBestScore(difficulty);
    }
    int GetSuitStatisticsWin(int difficulty) const { return statistics.GetWin(difficulty); }
    int GetTotalWin() const { return statistics.GetTotalWin(); }
    void SaveStatistics() const { statistics.Save(); }

    DataStatistics& GetDataStatistics() { return statistics; }
    DataGameScore& GetDataGameResult() { return gameResult; }
    DataDaily& GetDataDaily() { return daily; }
    DataDaily& GetDaily() { return daily; }

protected:
    void Init() override;

private:
    DataStatistics statistics;
    DataGameScore gameResult;
    DataDaily daily;
};

class DataGameOpts {
public:
    static inline int winningDealRate = 0;
    static inline int randomAfterPlay = 0;
    static inline int randomDealMax = 0;
    static inline int adAfterRound = 0;
    static inline bool ready = false;

    // True: deal from the winnable library; false: a random shuffle.
    static bool IsWinningDeal();
    static int GetRandomDealAfterPlayTime();
    static int GetWinningDeal();
    static int GetRandomDealMax();
    static int GetIntiAfterRound();
    // Takes "inti_after_round" over once the remote configuration is ready.
    static void InitGameOpts();

    // The draw behind IsWinningDeal: an integer in [0, n). Replaceable for tests; an empty
    // function goes back to the generator seeded from the clock at start.
    static void SetRandom(std::function<int(int)> next);
    // Back to the start values (tests).
    static void Reset();
};
