// Choosing and dealing games, the state machine and its notices, replays and the win.
#include "play/game_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play_fixture.h"

namespace {

// A library of one deal per call, as the deal library answers.
class OneDealLibrary : public IDealSource {
public:
    // The answer to both Next and Daily. The optional is engaged even when the card list is empty,
    // so a fallback in these tests comes from judging the cards, not from a missing answer.
    LevelDeal deal;
    // Show whether the library was asked at all, which the dealt cards alone cannot tell.
    int nextCalls = 0, dailyCalls = 0;
    std::optional<LevelDeal> Next(int) override {
        ++nextCalls;
        return deal;
    }
    std::optional<LevelDeal> Daily(int, const engine::CivilTime&) override {
        ++dailyCalls;
        return deal;
    }
};

// Lets a test decide whether a Normal game takes the stored order, and keeps each SetRandomDeal
// report in call order.
class FixedRule : public IWinningDealRule {
public:
    bool winning = false;
    std::vector<bool> reported;
    bool IsWinningDeal(int) override { return winning; }
    void SetRandomDeal(bool random) override { reported.push_back(random); }
};

// Card ids in ascending order. As dealing starts from the back, card 51 is the first one onto
// column 0.
std::vector<int> Identity() {
    std::vector<int> v(52);
    for (int i = 0; i < 52; ++i) v[i] = i;
    return v;
}

}  // namespace

class GameLogicTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Registered after the base set-up, so states_ begins with the test's own actions. A
        // notice without a number would show up as -1.
        EventManager::Create()->AddListener(MsgType::Game_StateChange, [this](const Message& m) {
            states_.push_back(m.Get<int>(-1));
        });
    }
    // Runs the engine long enough for the deal animation to end, so the state has gone from 1 to 2
    // when this returns.
    void DealAndSettle(GameType type) {
        logic_->NewGame(type, engine::CivilTime{2026, 12, 22});
        Settle(3.0);
        headless_.RunFor(0.5);
    }
    std::vector<int> states_;
};

TEST(Randomize, NeighboursDifferInRankAndSuit) {
    // A fixed seed keeps the clash counts the same from run to run, so the limits below cannot
    // fail by chance.
    std::mt19937 rng(7);
    int clashes = 0, deepClashes = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<CardData> deck;
        for (int i = 0; i < 52; ++i) deck.push_back(cardid::Data(i));
        GameLogic::Randomize(deck, rng);
        std::set<int> ids;
        for (const CardData& d : deck) ids.insert(d.id);
        // A shuffle that lost or doubled a card would leave fewer than 52 distinct ids.
        ASSERT_EQ(ids.size(), 52u);
        // From position 1 upwards each card was drawn unlike the card above it.
        for (int i = 1; i + 1 < 52; ++i)
            if (deck[i].rank == deck[i + 1].rank || deck[i].color == deck[i + 1].color) {
                ++clashes;
                // Indexes 10 to 50 are 41 pairs a round, or 12300 in all. They are counted apart
                // because a clash there should hardly ever happen, while the total also takes in
                // the crowded bottom.
                if (i >= 10) ++deepClashes;
            }
    }
    // Without the rule about 29% of the 15000 neighbour pairs would clash. With it a clash needs
    // ten failed draws in a row, which happens only near the bottom, where few cards are left
    // to draw from.
    EXPECT_LT(clashes, 150);
    EXPECT_LE(deepClashes, 2);
}

TEST(Randomize, TinyArrays) {
    std::mt19937 rng(3);
    std::vector<CardData> one{cardid::Data(5)};
    GameLogic::Randomize(one, rng);
    EXPECT_EQ(one[0].id, 5);
    std::set<int> firsts;
    // Repeated so that both orders have ample chance to turn up; a single shuffle could show only
    // one of them.
    for (int i = 0; i < 64; ++i) {
        std::vector<CardData> two{cardid::Data(1), cardid::Data(2)};
        GameLogic::Randomize(two, rng);
        firsts.insert(two[0].id);
    }
    EXPECT_EQ(firsts, (std::set<int>{1, 2}));  // the one swap goes either way
    std::vector<CardData> none;
    GameLogic::Randomize(none, rng);
    EXPECT_TRUE(none.empty());
}

TEST_F(GameLogicTest, WithoutALibraryARandomDealIsPlayed) {
    KXLogCapture log;
    KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, 3);
    // A mark that no deal here would set, so finding it afterwards proves the random deal left the
    // code alone.
    logic_->levelCode = 77;
    DealAndSettle(GameType::Normal);
    EXPECT_TRUE(log.Contains("NewGame randoms! level not found"));
    EXPECT_EQ(logic_->GetLevelCode(), 77);  // keeps the previous code
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_Difficulty), 3);
    EXPECT_EQ(logic_->GetDifficulty(), 3);
    EXPECT_EQ(states_, (std::vector<int>{1, 2}));
    EXPECT_EQ(logic_->GetGameState(), GameState::Playing);
    const std::vector<int> order = logic_->GetRandomCardIds();
    const std::set<int> ids(order.begin(), order.end());
    EXPECT_EQ(ids.size(), 52u);
    // The seven columns take 1 + 2 + ... + 7 = 28 cards, which leaves 24 of the 52 for the stock.
    EXPECT_EQ(S(14)->GetSize(), 24);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(S(c)->GetSize(), c + 1);
        EXPECT_TRUE(S(c)->GetTopCard()->isUp);
    }
    // The last element of the deal order is dealt first, onto column 0.
    EXPECT_EQ(S(0)->GetCard(0)->Id(), logic_->GetRandomCardIds().back());
}

TEST_F(GameLogicTest, AWinnableRequestWithoutALibraryDealIsPlayedAsANormalGame) {
    OneDealLibrary library;
    logic_->dealSource = &library;
    // An empty list and one that is too short must be treated alike: neither is a full deck, so
    // the cards are shuffled and the type changes to Normal.
    for (const std::vector<int>& cards : {std::vector<int>{}, std::vector<int>{1, 2, 3}}) {
        SCOPED_TRACE(cards.size());
        library.deal = {4242, cards};
        KXLogCapture log;
        DealAndSettle(GameType::Winnable);
        EXPECT_TRUE(log.Contains("NewGame randoms! level not found"));
        EXPECT_EQ(logic_->GetGameType(), GameType::Normal)
            << "a shuffled deal is never labelled winnable";
        EXPECT_EQ(S(14)->GetSize(), 24);
    }
    // With a full deck the same request keeps its type, so the change above was due to the cards.
    library.deal = {4242, Identity()};
    DealAndSettle(GameType::Winnable);
    EXPECT_EQ(logic_->GetGameType(), GameType::Winnable);
}

TEST_F(GameLogicTest, LibraryDealsShuffledOrAsStored) {
    OneDealLibrary library;
    FixedRule rule;
    logic_->dealSource = &library;
    logic_->winningDealRule = &rule;
    library.deal = {4242, Identity()};
    // Reversed so that the stored order differs from a deck in ascending order, which could
    // otherwise match by accident.
    std::reverse(library.deal.cardIds.begin(), library.deal.cardIds.end());

    DealAndSettle(GameType::Winnable);
    EXPECT_EQ(logic_->GetLevelCode(), 4242);
    // A Winnable game uses the stored order untouched, although the rule still answers false at
    // this point.
    EXPECT_EQ(logic_->GetRandomCardIds(), library.deal.cardIds);
    EXPECT_EQ(rule.reported, std::vector<bool>{false});

    DealAndSettle(GameType::Normal);  // the rule does not ask for a winning deal: shuffled
    // Once shuffled, the cards are no longer the stored deal, so its code 4242 must not be kept.
    EXPECT_EQ(logic_->GetLevelCode(), GameLogic::kShuffledLevelCode);
    EXPECT_NE(logic_->GetRandomCardIds(), library.deal.cardIds);
    EXPECT_EQ(rule.reported, (std::vector<bool>{false, true}));

    // Same request and same library as before; only the rule's answer changes, and now the stored
    // deal is used.
    rule.winning = true;
    DealAndSettle(GameType::Normal);
    EXPECT_EQ(logic_->GetLevelCode(), 4242);

    DealAndSettle(GameType::Daily);
    EXPECT_EQ(library.dailyCalls, 1);
    EXPECT_EQ(logic_->GetRandomCardIds(), library.deal.cardIds);
    EXPECT_EQ(logic_->GetGameType(), GameType::Daily);

    // A deal without cards falls back to a random one.
    KXLogCapture log;
    library.deal.cardIds.clear();
    DealAndSettle(GameType::Winnable);
    EXPECT_TRUE(log.Contains("NewGame randoms! level not found"));
}

TEST_F(GameLogicTest, NothingHappensWhileTheDealAnimates) {
    OneDealLibrary library;
    logic_->dealSource = &library;
    library.deal = {11, Identity()};
    logic_->NewGame(GameType::Winnable, {});
    // Three frames start the deal without finishing it, which the assertion on the next line
    // confirms.
    headless_.Run(3);
    ASSERT_TRUE(game_->IsAutoPlay());
    // A different code makes an accepted second request visible. The call count shows that the
    // library is not even asked, so no deal is used up.
    library.deal = {12, Identity()};
    logic_->NewGame(GameType::Winnable, {});
    EXPECT_EQ(logic_->GetLevelCode(), 11);
    EXPECT_EQ(library.nextCalls, 1);
    logic_->ReplayGame();  // Started: no replay
    EXPECT_EQ(states_, std::vector<int>{1});
    Settle(3.0);
    headless_.RunFor(0.5);
    EXPECT_EQ(states_, (std::vector<int>{1, 2}));
    // A replay in Playing redeals the same order.
    MoveGroup(S(6)->GetTopCard()->Id(), 0);
    logic_->ReplayGame();
    Settle(3.0);
    headless_.RunFor(0.5);
    EXPECT_EQ(states_, (std::vector<int>{1, 2, 1, 2}));
    // Card 51 alone means the card moved onto this column before the replay is gone again, and the
    // empty history below goes with it.
    EXPECT_EQ(Ids(0), std::vector<int>{51});
    EXPECT_EQ(records_->Count(), 0u);
    logic_->SetGameState(GameState::Playing);  // same value: no notice
    EXPECT_EQ(states_.size(), 4u);
}

// The notice carries false as well as true, and it is posted on each call even when the button
// should stay hidden.
TEST_F(GameLogicTest, AutoCompleteButtonIsPostedEveryTime) {
    std::vector<bool> shown;
    EventManager::Create()->AddListener(MsgType::Game_ShowAutoComplete, [&](const Message& m) {
        shown.push_back(m.Get<bool>(false));
    });
    ClearTable();
    Place(0, {-1, 2});
    logic_->CheckForAutoCompleteButton();
    Place(1, {Id("KD")});
    // Emptying column 0 leaves just the king on column 1, which turns the answer to true.
    S(0)->Reset();
    logic_->CheckForAutoCompleteButton();
    // The table is unchanged, so the last false comes from automatic play alone.
    game_->SetAutoPlay(true);
    logic_->CheckForAutoCompleteButton();
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
}
