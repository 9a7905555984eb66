// Storing the game in progress and restoring it at start-up, through the saved-game interface.
#include <gtest/gtest.h>

#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play_fixture.h"

namespace {

// Keeps the last saved game in memory, as the saved-game helper keeps it in the store.
class MemoryStore : public IGameSaveStore {
public:
    std::optional<SavedGame> game;
    std::optional<SavedGame> LoadGame() override { return game; }
    void SaveGame(const SavedGame& g) override { game = g; }
};

}  // namespace

class SavedGameTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        logic_->saveStore = &store_;
    }
    MemoryStore store_;
};

TEST_F(SavedGameTest, GameInProgressRoundTrip) {
    logic_->NewGame(GameType::Normal, {2026, 3, 4});
    Settle(3.0);
    headless_.RunFor(0.5);
    MoveGroup(S(6)->GetTopCard()->Id(), 0);  // one recorded move; the drop itself checks no rule
    score_->Init(35, 7, 123);
    logic_->Save();
    ASSERT_TRUE(store_.game);
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_State), 2);
    const std::vector<std::vector<int>> stacks = store_.game->stacks;
    const std::vector<int> order = logic_->GetRandomCardIds();
    const std::vector<RecordSaveData> records = records_->GetSaveData();
    ASSERT_EQ(records.size(), 1u);

    // A new run: an empty table, then the stored game.
    logic_->Reset();
    logic_->randoms.clear();
    score_->Reset();
    store_.game->time = "123";
    std::vector<bool> shown;
    EventManager::Create()->AddListener(MsgType::Game_ShowAutoComplete, [&](const Message& m) {
        shown.push_back(m.Get<bool>(true));
    });
    logic_->state = GameState::UnStart;
    logic_->LoadLatelyGame();
    EXPECT_EQ(logic_->GetGameState(), GameState::Playing);
    for (int s = 0; s < 15; ++s) EXPECT_EQ(Ids(s), stacks[s]) << s;
    EXPECT_EQ(logic_->GetRandomCardIds(), order);
    EXPECT_EQ(records_->GetSaveData(), records);
    EXPECT_EQ(score_->GetScore(), 35);
    EXPECT_EQ(score_->GetStep(), 7);
    EXPECT_EQ(score_->GetTime(), 123);
    EXPECT_EQ(logic_->GetDateTime(), (engine::CivilTime{2026, 3, 4}));
    EXPECT_EQ(shown.size(), 1u);  // the auto-complete button is re-evaluated
    for (int s = 0; s < 7; ++s) EXPECT_TRUE(S(s)->GetTopCard()->isUp);
}

TEST_F(SavedGameTest, StartAfterAWinShowsAnEmptyTable) {
    KXPlayerPrefs::SaveInt(PrefsKey::GameData_State, 3);
    store_.game = SavedGame{};
    store_.game->score = 999;
    logic_->LoadLatelyGame();
    EXPECT_EQ(logic_->GetGameState(), GameState::UnStart);
    EXPECT_EQ(score_->GetScore(), 0);
}

TEST_F(SavedGameTest, AStateWithoutAStoredGameStartsEmpty) {
    KXPlayerPrefs::SaveInt(PrefsKey::GameData_State, 2);
    logic_->LoadLatelyGame();
    EXPECT_EQ(logic_->GetGameState(), GameState::UnStart);
}

TEST_F(SavedGameTest, DamagedPartsAreSkipped) {
    SavedGame g;
    g.time = "12x";
    g.score = 4;
    g.cardState = {1, 1, 1};          // not 52 entries: ignored
    g.stacks = {{1, 2}, {3}};         // not 15 stacks: ignored
    g.records = {{{1}, {}, {}, {}}};  // an origin missing: the undo list is dropped
    store_.game = g;
    ClearTable();
    Place(0, {Id("KC")});
    EXPECT_TRUE(logic_->Load());
    EXPECT_EQ(score_->GetTime(), 0);
    EXPECT_EQ(score_->GetScore(), 4);
    EXPECT_EQ(Ids(0), std::vector<int>{Id("KC")});
    EXPECT_EQ(records_->Count(), 0u);
    logic_->saveStore = nullptr;
    EXPECT_FALSE(logic_->Load());
}

// A stored game in progress whose table is not whole is not put back: the table stays empty, the
// game is flagged for a new deal and the reason is logged; nothing of it reaches the board.
TEST_F(SavedGameTest, ADamagedGameInProgressIsRefusedWhole) {
    logic_->NewGame(GameType::Normal, {2026, 3, 4});
    Settle(3.0);
    logic_->Save();
    ASSERT_TRUE(store_.game);
    const SavedGame whole = *store_.game;
    using Damage = void (*)(SavedGame&);
    struct Case {
        const char* name;
        Damage damage;
        const char* logged;
    } cases[] = {
        {"no stacks", [](SavedGame& g) { g.stacks.clear(); }, "0 stacks"},
        {"a stack lost", [](SavedGame& g) { g.stacks.pop_back(); }, "14 stacks"},
        {"a card twice", [](SavedGame& g) { g.stacks[0].push_back(g.stacks[1][0]); }, "twice"},
        {"a card lost", [](SavedGame& g) { g.stacks[6].pop_back(); }, "lack card"},
        {"short states", [](SavedGame& g) { g.cardState.resize(30); }, "30 card states"},
        {"unknown state", [](SavedGame& g) { g.cardState[9] = 7; }, "unknown state 7"},
        {"short deal order", [](SavedGame& g) { g.randomCards.resize(51); }, "the deal order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.game = whole;
        c.damage(*store_.game);
        ClearTable();
        score_->Init(0, 0, 0);
        store_.game->score = 77;
        KXPlayerPrefs::SaveInt(PrefsKey::GameData_State, 2);
        logic_->state = GameState::UnStart;
        KXLogCapture log;
        logic_->LoadLatelyGame();
        EXPECT_EQ(logic_->GetGameState(), GameState::UnStart);
        EXPECT_TRUE(logic_->storedGameRefused);
        EXPECT_TRUE(log.Contains(KXLog::Level::Warning, c.logged));
        EXPECT_EQ(score_->GetScore(), 0) << "nothing of the refused game is restored";
        for (int s = 0; s < 15; ++s) EXPECT_EQ(S(s)->GetSize(), 0) << s;
    }
    // The whole game still restores, and clears the flag.
    store_.game = whole;
    logic_->LoadLatelyGame();
    EXPECT_FALSE(logic_->storedGameRefused);
    EXPECT_EQ(logic_->GetGameState(), GameState::Playing);
}
