// Numbered deals: one number, one deck order, on every run and every machine; dealing one by
// number, and the number kept with the saved game.
#include <gtest/gtest.h>

#include <set>

#include "foundation/kx_log.h"
#include "foundation/prefs_key.h"
#include "play/game_logic.h"
#include "play_fixture.h"

namespace {

class MemoryStore : public IGameSaveStore {
public:
    std::optional<SavedGame> game;
    std::optional<SavedGame> LoadGame() override { return game; }
    void SaveGame(const SavedGame& g) override { game = g; }
};

}  // namespace

// Worked out once from the generator and the shuffle; any change to either (another engine, a
// library distribution, another draw) changes every deal a player may have written down.
TEST(DealNumber, EachNumberGivesItsFixedDeckOrder) {
    struct Case {
        uint32_t number;
        std::vector<int> first, last;  // the first and last six card ids of the deal order
    } cases[] = {
        {1, {19, 17, 2, 15, 10, 47}, {46, 25, 31, 3, 24, 26, 45}},
        {2, {4, 33, 10, 32, 9, 41}, {37, 2, 18, 35, 51, 23, 44}},
        {12345, {42, 14, 31, 19, 33, 41}, {45, 25, 10, 35, 12, 34}},
        {999999999, {42, 28, 29, 21, 3, 30}, {44, 20, 37, 18, 0, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::vector<int> order = GameLogic::DealOrder(c.number);
        ASSERT_EQ(order.size(), 52u);
        EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 52u);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), c.first);
        EXPECT_EQ(std::vector<int>(order.end() - c.last.size(), order.end()), c.last);
        EXPECT_EQ(GameLogic::DealOrder(c.number), order);  // and again
    }
    EXPECT_NE(GameLogic::DealOrder(3), GameLogic::DealOrder(4));
}

TEST(DealNumber, DrawsAreInRangeAndEven) {
    std::mt19937 rng(99);
    for (uint32_t bound : {1u, 2u, 3u, 52u, 0x80000001u}) {
        SCOPED_TRACE(bound);
        for (int i = 0; i < 200; ++i) ASSERT_LT(GameLogic::DrawBelow(rng, bound), bound);
    }
    int counts[3] = {};
    for (int i = 0; i < 3000; ++i) ++counts[GameLogic::DrawBelow(rng, 3)];
    for (int c : counts) {
        EXPECT_GT(c, 900);
        EXPECT_LT(c, 1100);
    }
    for (int i = 0; i < 20; ++i) {
        const uint32_t n = GameLogic::FreshDealNumber();
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, GameLogic::kMaxDealNumber);
    }
}

class DealNumberTable : public PlayFixture {};

TEST_F(DealNumberTable, ANumberIsDealtInTheDrawModeAndKeptWithTheSavedGame) {
    MemoryStore store;
    logic_->saveStore = &store;
    KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, 3);
    ASSERT_TRUE(logic_->NewNumberedGame(12345, {2026, 12, 25}));
    Settle(3.0);
    headless_.RunFor(0.5);
    EXPECT_EQ(logic_->GetRandomCardIds(), GameLogic::DealOrder(12345));
    EXPECT_EQ(logic_->GetDealNumber(), 12345u);
    EXPECT_EQ(logic_->GetGameType(), GameType::Normal);
    EXPECT_EQ(logic_->GetDifficulty(), 3);
    EXPECT_EQ(S(0)->GetCard(0)->Id(), 34);  // the last of the order is dealt first
    EXPECT_EQ(S(14)->GetSize(), 24);

    logic_->Save();
    ASSERT_TRUE(store.game);
    EXPECT_EQ(store.game->dealNumber, 12345u);
    logic_->dealNumber = 0;
    ASSERT_TRUE(logic_->Restore(*store.game));
    EXPECT_EQ(logic_->GetDealNumber(), 12345u);

    // A shuffled deal without a library gets a number too, and that number gives it back.
    logic_->NewGame(GameType::Normal, {});
    Settle(3.0);
    headless_.RunFor(0.5);
    ASSERT_GT(logic_->GetDealNumber(), 0u);
    EXPECT_EQ(logic_->GetRandomCardIds(), GameLogic::DealOrder(logic_->GetDealNumber()));

    const std::vector<int> before = logic_->GetRandomCardIds();
    for (uint32_t bad : {0u, GameLogic::kMaxDealNumber + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        KXLogCapture log;
        EXPECT_FALSE(logic_->NewNumberedGame(bad, {}));
        EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "nothing is dealt"));
        EXPECT_EQ(logic_->GetRandomCardIds(), before);
    }
}
