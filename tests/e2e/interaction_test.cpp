// The table's answers to presses, taps and drags, the hints and the power-ups, on arranged
// positions of the live scene, driven by pointer events and menu messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "common/temp_dir.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "table/auto_complete.h"
#include "table/card_game.h"
#include "table/hint.h"
#include "table/hint_cards.h"
#include "table/moving_cards.h"
#include "table/share_data.h"

namespace {

// Puts chosen cards on the table of a running scene, sends it taps, drags, keys or menu messages,
// and checks where the cards lie and what happened to steps, score, undo records, sounds and
// toasts. A typical test goes from the fixture's set-up to Arrange, then to one input, then to
// Settle, and reads the board last; checks on something still in motion come before Settle. The
// fixture's recorders for sounds, toasts and video offers are wired into the scene and last for
// the whole test, even when the scene is rebuilt. Stacks go by number: 0 to 6 are the columns, 7
// is a foundation, 11 and 13 belong to the waste and 14 is the stock.
class SoundSpy : public ITableSound {
public:
    void Play(std::string_view name) override { played.emplace_back(name); }
    bool Heard(std::string_view name) const {
        for (const auto& p : played)
            if (p == name) return true;
        return false;
    }
    std::vector<std::string> played;
};

// Turns a two-character name, rank then suit, into the card's index on the board: suit position
// times 13 plus rank position. "AH" gives 1 * 13 + 0 = 13 and "KD" gives 3 * 13 + 12 = 51. The ten
// is written T, and the suit order C, H, S, D must match the board's numbering.
int Id(const std::string& s) {
    static const std::string ranks = "A23456789TJQK", suits = "CHSD";
    return static_cast<int>(suits.find(s[1]) * 13 + ranks.find(s[0]));
}

Card* CardOf(const SceneRun& run, const std::string& s) { return run.Board().cards[Id(s)]; }
Stack* StackOf(const SceneRun& run, int id) { return run.Board().stacks[id]; }

using Layout = std::vector<std::pair<int, std::string>>;

// Lays the table out as given ("#" marks a face-down card), every other card face down on the
// stock, and forgets the undo history.
void Arrange(SceneRun& run, const Layout& layout) {
    ShareData& board = run.Board();
    for (Stack* s : board.stacks) {
        // Card and stack refer to each other, so both sides are cleared before any card is dealt
        // out again.
        for (Card* c : s->cardList) c->stack = nullptr;
        s->Reset();
    }
    std::vector<bool> placed(52, false);
    for (const auto& [stack, text] : layout) {
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            // "#KS" yields up = false and the name "KS"; a token without the mark is face up and
            // used whole. Tokens are added from left to right, so the last one is the top card of
            // its stack.
            const bool up = token[0] != '#';
            Card* c = CardOf(run, up ? token : token.substr(1));
            board.stacks[stack]->AddCard(c);
            c->Flip(up, false);
            placed[c->Id()] = true;
        }
    }
    // The rest go on in id order, so the first stock cards are the lowest ids the layout leaves
    // out. The shuffle test relies on knowing these cards before it acts.
    for (int id = 0; id < 52; ++id)
        if (!placed[id]) {
            board.stacks[14]->AddCard(board.cards[id]);
            board.cards[id]->Flip(false, false);
        }
    // Some tests empty the stock by hiding its cards. Showing all of them again lets a test
    // arrange the table a second time in the same scene.
    for (Card* c : board.cards) c->node()->SetActive(true);
    board.UpdateStackSpacing();
    // With the history empty, a record count read later covers only what the test did after
    // arranging.
    run.Manager()->Records()->Reset();
    run.Settle();
}

class Interaction : public ::testing::Test {
protected:
    void SetUp() override {
        // The old scene goes first because its store lies in the temporary directory that the next
        // line replaces. The order matters when a looping test calls SetUp for each case.
        run_.reset();
        dir_.emplace("kx-e2e-interaction");  // a test that sets up again starts on a fresh store
        run_ = std::make_unique<SceneRun>(*dir_ / "prefs.db", &deals_);
        ASSERT_TRUE(run_->Settle(20));
        run_->Board().sound = &sound_;
        run_->Manager()->hooks.showToast = [this](const std::string& t) { toasts_.push_back(t); };
        run_->Manager()->hooks.openRewardVideo = [this](RewardType t) { offers_.push_back(t); };
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so sound_ goes before run_. Detaching it here
        // keeps the board from holding a pointer to a dead object while the scene shuts down.
        // Calling this twice does no harm, which the looping tests need, as the framework calls it
        // once more at the end.
        if (run_) run_->Board().sound = nullptr;
    }

    Card* C(const std::string& s) const { return CardOf(*run_, s); }
    Stack* S(int id) const { return StackOf(*run_, id); }

    // Runs one frame after posting, so a test can look at the first effects of the request while
    // its animation has barely begun.
    void Post(const char* msg) {
        EventManager::Create()->PostMessage(msg);
        run_->Frames(1);
    }
    int Steps() { return run_->Manager()->Score().GetStep(); }

    // The scene keeps the address of this object, so it is declared before run_ and outlives it.
    // The fixed seed makes the set-up deal the same on each run.
    FixedDeals deals_{SeededOrder(3)};
    std::optional<kxtest::TempDir> dir_;
    std::unique_ptr<SceneRun> run_;
    SoundSpy sound_;
    std::vector<std::string> toasts_;
    std::vector<RewardType> offers_;
};

struct PointerCase {
    const char* name;
    Layout layout;
    std::function<void(SceneRun&, Interaction&)> act;
    // The card that must end on `stack`, and the steps the action counts.
    const char* card;
    int stack;
    int steps;
    // Set when the card must be seen shaking, with the error sound, right after the action and
    // before the table settles.
    bool shakes;
};

}  // namespace

// Runs each row in a scene of its own, since the expected step counts are absolute and start from
// zero. For a run of several cards the row names the last one: 8C arriving on stack 1 shows that
// it followed the 9H onto the TS.
TEST_F(Interaction, PointerCases) {
    const PointerCase cases[] = {
        {"a tap sends a card to a foundation first",
         {{0, "AH"}, {1, "2C"}},
         [](SceneRun& r, Interaction&) { r.Tap(r.CardPoint(CardOf(r, "AH"))); },
         "AH",
         7,
         1,
         false},
        {"a tap on a run's first card moves the run",
         {{0, "#KS 9H 8C"}, {1, "TS"}},
         [](SceneRun& r, Interaction&) { r.Tap(r.CardPoint(CardOf(r, "9H"))); },
         "8C",
         1,
         1,
         false},
        {"a tap with no destination shakes the card and those above it",
         {{0, "9S 8H"}, {1, "2C"}},
         [](SceneRun& r, Interaction&) { r.Tap(r.CardPoint(CardOf(r, "9S"))); },
         "9S",
         0,
         0,
         true},
        {"a tap on a whole king column beside empty columns shakes and counts nothing",
         {{0, "KS QH"}, {2, "2C"}},
         [](SceneRun& r, Interaction&) { r.Tap(r.CardPoint(CardOf(r, "KS"))); },
         "KS",
         0,
         0,
         true},
        {"a tap on a lone king on the waste still fills an empty column",
         {{0, "2C"}, {11, "KD"}},
         [](SceneRun& r, Interaction&) { r.Tap(r.CardPoint(CardOf(r, "KD"))); },
         "KD",
         1,
         1,
         false},
        {"a drag over two accepting stacks drops on the lower id",
         {{0, "7H"}, {1, "8C"}, {2, "8S"}},
         [](SceneRun& r, Interaction&) {
             const engine::Vec2 a = r.StackPoint(StackOf(r, 1)), b = r.StackPoint(StackOf(r, 2));
             const engine::Vec2 from = r.CardPoint(CardOf(r, "7H"));
             // The pointer need not hold the card at its centre, so the drop point is the grab
             // point plus the distance from the card's centre to the middle between the two
             // stacks. Grabbed at (100, 50) with its centre at (100, 60) and a middle of (300,
             // 200), the card is released at (300, 190), and its centre lies on the middle,
             // touching both stacks.
             const engine::Vec2 centre = CardOf(r, "7H")->node()->WorldRect().center();
             r.Drag(from,
                    {from.x + (a.x + b.x) / 2 - centre.x, from.y + (a.y + b.y) / 2 - centre.y});
         },
         "7H",
         1,
         1,
         false},
        {"a drag dropped over nothing slides home",
         {{0, "7H"}, {1, "2C"}},
         [](SceneRun& r, Interaction&) {
             const engine::Vec2 from = r.CardPoint(CardOf(r, "7H"));
             r.Drag(from, {from.x + 200, from.y - 500});
         },
         "7H",
         0,
         0,
         false},
        {"a drag onto a stack that refuses the card slides home",
         {{0, "7H"}, {1, "8H"}},
         [](SceneRun& r, Interaction&) { r.DragCardTo(CardOf(r, "7H"), StackOf(r, 1)); },
         "7H",
         0,
         0,
         false},
        {"a tap on the stock draws a card",
         {{0, "2C"}},
         [](SceneRun& r, Interaction&) { r.Tap(r.StackPoint(StackOf(r, 14))); },
         nullptr,
         11,
         1,
         false},
        {"a press on a face-down card takes the face-up run above it",
         {{0, "#KS #QD 5H 4C"}, {1, "6S"}},
         [](SceneRun& r, Interaction&) {
             engine::Input& in = r.Headless()->GetInput();
             // Press and release are queued with a frame between them, because the cards being
             // moved can only be read while the pointer is down. Releasing at the same point makes
             // it a tap, which sends 5H and 4C to the 6S.
             in.QueuePointerDown(r.CardPoint(CardOf(r, "QD")));
             r.Frames(1);
             const std::vector<Card*> expected{CardOf(r, "5H"), CardOf(r, "4C")};
             EXPECT_EQ(r.Controller()->movingCards->cardList, expected);
             in.QueuePointerUp(r.CardPoint(CardOf(r, "QD")));
             r.Frames(1);
         },
         "4C",
         1,
         1,
         false},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Arrange(*run_, c.layout);
        // The spy outlives the scene, so sounds from an earlier row or from arranging would
        // otherwise satisfy the checks below.
        sound_.played.clear();
        c.act(*run_, *this);
        // Checked before settling, because the shake state lasts only as long as the animation.
        if (c.shakes) {
            EXPECT_EQ(C(c.card)->GetState(), Card::State::Shake);
            EXPECT_TRUE(sound_.Heard(SoundRes::card_error));
        }
        ASSERT_TRUE(run_->Settle());
        if (c.card) {
            EXPECT_EQ(C(c.card)->GetStackId(), c.stack);
        } else {
            // The stock row names no card; one card on the first waste stack is the proof of the
            // draw.
            EXPECT_EQ(S(c.stack)->GetSize(), 1);
        }
        EXPECT_EQ(Steps(), c.steps);
        // A counted step leaves exactly one undo record, and a refused action leaves neither.
        EXPECT_EQ(run_->Manager()->Records()->Count(), static_cast<size_t>(c.steps));
        if (c.steps > 0) {
            EXPECT_TRUE(sound_.Heard(SoundRes::place_card));
        }
        TearDown();
    }
}

TEST_F(Interaction, ASlidHomeCardIsBackOnItsPlace) {
    Arrange(*run_, {{0, "#KS 7H"}, {1, "2C"}});
    const engine::Vec3 home = C("7H")->node()->localPosition();
    const engine::Vec2 from = run_->CardPoint(C("7H"));
    run_->Drag(from, {from.x + 250, from.y - 400});
    ASSERT_TRUE(run_->Settle());
    // The parent is checked first, since equal local positions mean the same place only under the
    // same parent.
    EXPECT_EQ(C("7H")->node()->parent(), S(0)->CardContainer());
    EXPECT_FLOAT_EQ(C("7H")->node()->localPosition().x, home.x);
    EXPECT_FLOAT_EQ(C("7H")->node()->localPosition().y, home.y);
}

TEST_F(Interaction, RequestedHintSlidesThenEndsAndIgnoresASecondRequest) {
    Arrange(*run_, {{0, "AH"}, {1, "2C"}});
    Post(MsgType::UI_Menu_Hit);
    HintCards* frame = run_->Controller()->userHint;
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(run_->Controller()->UserHintService()->IsRunning());
    EXPECT_EQ(frame->copies.size(), 1u);
    Post(MsgType::UI_Menu_Hit);
    // The same pointer shows that the running hint was kept and not replaced by a new one.
    EXPECT_EQ(run_->Controller()->userHint, frame);
    run_->Headless().RunFor(1.8);
    EXPECT_EQ(run_->Controller()->userHint, nullptr);
    EXPECT_FALSE(run_->Controller()->UserHintService()->IsRunning());
}

TEST_F(Interaction, RequestedHintPointsAtTheStockOnlyWhileDrawingOrRecyclingHelps) {
    struct Case {
        const char* name;
        Layout layout;
        bool emptyStock;
        bool shown;
    } cases[] = {
        {"full stock", {{0, "2C"}}, false, true},
        {"empty stock, cards on the waste", {{0, "2C"}, {11, "9D"}, {13, "4S"}}, true, true},
        {"empty stock and waste", {{0, "2C"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Arrange(*run_, c.layout);
        // Arrange puts every card it was not given on the stock, so an empty stock has to be made
        // by hand afterwards.
        if (c.emptyStock) {
            // Everything left on the stock goes to the foundations' place outside the play.
            while (!S(14)->IsEmpty()) {
                Card* card = S(14)->GetTopCard();
                card->RemoveFromCurrentStack();
                card->node()->SetActive(false);
            }
        }
        Post(MsgType::UI_Menu_Hit);
        HintCards* frame = run_->Controller()->userHint;
        EXPECT_EQ(frame != nullptr, c.shown);
        if (frame) {
            // A frame without card copies is the hint that points at the stock: there is no card
            // to slide anywhere.
            EXPECT_TRUE(frame->copies.empty());
        }
        TearDown();
    }
}

TEST_F(Interaction, AutomaticHintPulsesAfterTwelveSecondsAndAPressRemovesIt) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_AutoHint_1, 1);
    Arrange(*run_, {{0, "AH"}, {1, "2C"}});
    // A release starts the countdown.
    run_->Tap(run_->StackPoint(S(5)));
    // The two runs bracket the twelve-second wait: nothing after 11.5 seconds, a hint after 12.5.
    // The tap lands on an empty column, so it starts the countdown without moving a card.
    run_->Headless().RunFor(11.5);
    EXPECT_EQ(run_->Controller()->autoHint, nullptr);
    run_->Headless().RunFor(1.0);
    ASSERT_NE(run_->Controller()->autoHint, nullptr);
    // Only the press is queued, which shows that the hint goes at once and does not wait for the
    // release.
    run_->Headless()->GetInput().QueuePointerDown(run_->StackPoint(S(5)));
    run_->Frames(1);
    EXPECT_EQ(run_->Controller()->autoHint, nullptr);
}

TEST_F(Interaction, MagicWandPullsAHiddenAceOutAndNothingBeforeItCanBeUndone) {
    Arrange(*run_, {{0, "5C"}, {2, "#3S #AH #9D 9S"}});
    run_->Tap(run_->CardPoint(C("5C")));  // a move that undo could take back
    run_->Settle();
    const int wands = PlayerManager::Create()->MagicWandCount;
    const int score = run_->Manager()->Score().GetScore();
    Post(MsgType::UI_MagicWand_Use);
    EXPECT_TRUE(run_->Controller()->IsAutoPlay());
    run_->Headless().RunFor(2.2);
    EXPECT_EQ(C("AH")->GetStackId(), 2) << "the card waits for the wand";
    ASSERT_TRUE(run_->Settle());
    EXPECT_EQ(C("AH")->GetStackId(), 7);
    EXPECT_TRUE(C("AH")->isUp);
    // The saved data lists card ids from the bottom up without their facing. Taking AH out of the
    // middle leaves 28, 47 and 34, in their old order.
    EXPECT_EQ(S(2)->GetSaveData(), (std::vector<int>{Id("3S"), Id("9D"), Id("9S")}));
    EXPECT_EQ(PlayerManager::Create()->MagicWandCount, wands - 1);
    EXPECT_EQ(run_->Manager()->Score().GetScore(), score + 10);
    EXPECT_EQ(run_->Manager()->Records()->Count(), 0u);
    EXPECT_FALSE(run_->Controller()->IsAutoPlay());
}

// The fifty face-down cards on the stock do not help the wand: it looks for hidden cards in the
// columns, and here both column cards are face up.
TEST_F(Interaction, MagicWandWithoutHiddenTableauCardsShowsTheToastAndKeepsTheWand) {
    Arrange(*run_, {{0, "5C"}, {1, "2C"}});
    const int wands = PlayerManager::Create()->MagicWandCount;
    Post(MsgType::UI_MagicWand_Use);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0], "menu.magic_fail");
    EXPECT_EQ(PlayerManager::Create()->MagicWandCount, wands);
    EXPECT_FALSE(run_->Controller()->IsAutoPlay());
}

TEST_F(Interaction, ShuffleTradesHiddenColumnCardsWithTheFirstStockCards) {
    Arrange(*run_, {{0, "#KS #QD 5H"}, {7, "AC"}});
    // Read before the request, because the shuffle moves these cards. With AC, KS, QD and 5H laid
    // out, they are ids 1 and 2, the two and three of clubs.
    const std::vector<int> stockBottom{S(14)->GetCard(0)->Id(), S(14)->GetCard(1)->Id()};
    const int shuffles = PlayerManager::Create()->ShuffleCount;
    Post(MsgType::UI_Shuffle_Use);
    EXPECT_TRUE(run_->Manager()->touchMaskGo->activeSelf());
    EXPECT_TRUE(run_->Controller()->IsAutoPlay());
    ASSERT_TRUE(run_->Settle(10));
    const std::vector<int> column = S(0)->GetSaveData();
    ASSERT_EQ(column.size(), 3u);
    EXPECT_EQ(column[2], Id("5H"));
    std::vector<int> hidden{column[0], column[1]};
    // Both sides are sorted because either stock card may land in either hidden place; only the
    // pair is fixed. The face-up 5H must keep its position on top.
    std::sort(hidden.begin(), hidden.end());
    std::vector<int> expected = stockBottom;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
    EXPECT_FALSE(S(0)->GetCard(0)->isUp);
    EXPECT_FALSE(S(0)->GetCard(1)->isUp);
    EXPECT_EQ(C("KS")->GetStackId(), 14);
    EXPECT_EQ(C("QD")->GetStackId(), 14);
    EXPECT_EQ(S(7)->GetSaveData(), std::vector<int>{Id("AC")});
    EXPECT_EQ(PlayerManager::Create()->ShuffleCount, shuffles - 1);
    EXPECT_FALSE(run_->Manager()->touchMaskGo->activeSelf());
    EXPECT_FALSE(run_->Controller()->IsAutoPlay());
    EXPECT_EQ(run_->Manager()->Records()->Count(), 0u);
}

TEST_F(Interaction, ShuffleWithoutShufflesLeftOrWithoutStockAndWasteOffersTheVideo) {
    Arrange(*run_, {{0, "#KS 5H"}});
    // Adding the negative of the current count brings it to exactly zero, whatever the player
    // started with.
    PlayerManager::Create()->AddShuffleCount(-PlayerManager::Create()->ShuffleCount);
    Post(MsgType::UI_Shuffle_Use);
    ASSERT_EQ(offers_.size(), 1u);
    EXPECT_EQ(offers_[0], RewardType::Shuffle);
    EXPECT_FALSE(run_->Controller()->IsAutoPlay());
}

// Undo, the wand and the shuffle do nothing while the deal or a move is still animating.
TEST_F(Interaction, PowerUpsAndUndoAreRefusedDuringAnimations) {
    const char* requests[] = {MsgType::UI_Menu_Undo, MsgType::UI_MagicWand_Use,
                              MsgType::UI_Shuffle_Use};
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        // While a card flies.
        Arrange(*run_, {{0, "AH"}, {1, "2C"}, {2, "#9S 3D"}});
        const int wands = PlayerManager::Create()->MagicWandCount;
        const int shuffles = PlayerManager::Create()->ShuffleCount;
        run_->Tap(run_->CardPoint(C("AH")));
        // Guards the test itself: if the card had already landed, the request would no longer
        // arrive during an animation.
        ASSERT_FALSE(C("AH")->IsIdel());
        Post(request);
        ASSERT_TRUE(run_->Settle());
        EXPECT_EQ(C("AH")->GetStackId(), 7);
        EXPECT_EQ(C("9S")->GetStackId(), 2);
        // The tap's own record must survive. An accepted undo would have taken it back, and the
        // hidden 9S is there as a target for the wand and the shuffle.
        EXPECT_EQ(run_->Manager()->Records()->Count(), 1u);
        EXPECT_EQ(PlayerManager::Create()->MagicWandCount, wands);
        EXPECT_EQ(PlayerManager::Create()->ShuffleCount, shuffles);
        EXPECT_TRUE(offers_.empty());

        // During a deal.
        Post(MsgType::UI_Menu_NewGame);
        ASSERT_TRUE(run_->Controller()->IsAutoPlay());
        // Read after the new game is requested, so the comparison covers only what the refused
        // request might change.
        const int score = run_->Manager()->Score().GetScore();
        Post(request);
        ASSERT_TRUE(run_->Settle(20));
        EXPECT_EQ(run_->Manager()->Score().GetScore(), score);
        EXPECT_EQ(run_->Manager()->Records()->Count(), 0u);
        EXPECT_EQ(PlayerManager::Create()->MagicWandCount, wands);
        EXPECT_EQ(PlayerManager::Create()->ShuffleCount, shuffles);
        int faceDown = 0;
        // Columns of 1 to 7 cards, less the face-up top of each, give 0 + 1 + ... + 6 = 21 hidden
        // cards. With the 7 tops and 24 on the stock that makes 52.
        for (int s = 0; s <= 6; ++s) faceDown += S(s)->GetSize() - 1;
        EXPECT_EQ(faceDown, 21) << "the fresh deal is untouched";
        EXPECT_EQ(S(14)->GetSize(), 24);
    }
}

TEST_F(Interaction, UndoTakesTheMoveBackAndChargesForIt) {
    Arrange(*run_, {{0, "#KS AH"}, {1, "2C"}});
    run_->Tap(run_->CardPoint(C("AH")));
    ASSERT_TRUE(run_->Settle());
    ASSERT_EQ(run_->Manager()->Score().GetScore(), 15);  // 10 for the foundation, 5 for the flip
    Post(MsgType::UI_Menu_Undo);
    ASSERT_TRUE(run_->Settle());
    EXPECT_EQ(C("AH")->GetStackId(), 0);
    EXPECT_FALSE(C("KS")->isUp);
    EXPECT_EQ(run_->Manager()->Score().GetScore(), 0);
    // Undoing does not give the step back but counts as one itself: one for the tap and one for
    // the undo.
    EXPECT_EQ(Steps(), 2);
    EXPECT_TRUE(sound_.Heard("undo"));
}

TEST_F(Interaction, KeysPostTheMenuMessages) {
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        const char* message;  // nullptr: nothing is posted
    } cases[] = {
        {SDLK_n, 0, MsgType::UI_Menu_NewGame},
        {SDLK_r, 0, MsgType::UI_Menu_Replay},
        {SDLK_z, KMOD_LCTRL, MsgType::UI_Menu_Undo},
        {SDLK_z, 0, nullptr},
        {SDLK_h, 0, MsgType::UI_Menu_Hit},
        {SDLK_w, 0, MsgType::UI_MagicWand_Use},
        {SDLK_s, 0, MsgType::UI_Shuffle_Use},
        {SDLK_a, 0, nullptr},
        {SDLK_q, 0, nullptr},
    };
    std::vector<std::string> heard;
    std::vector<std::pair<std::string, int>> ids;
    // The auto-complete message is listened for although no key is expected to post it, so a key
    // that did would fail its row.
    for (const char* m : {MsgType::UI_Menu_NewGame, MsgType::UI_Menu_Replay, MsgType::UI_Menu_Undo,
                          MsgType::UI_Menu_Hit, MsgType::UI_MagicWand_Use, MsgType::UI_Shuffle_Use,
                          MsgType::Game_AutoComplete})
        ids.emplace_back(m, EventManager::Create()->AddListener(
                                m, [&heard](const Message& msg) { heard.push_back(msg.name); }));
    Arrange(*run_, {{0, "#KS 5H"}, {1, "2C"}});
    // Every request is refused while the game plays by itself: only the posts are observed.
    run_->Controller()->currentGame->SetAutoPlay(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        heard.clear();
        run_->Headless()->GetInput().QueueKeyDown(c.key, c.mod);
        run_->Frames(1);
        if (c.message) {
            EXPECT_EQ(heard, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
    run_->Controller()->currentGame->SetAutoPlay(false);
    // The listeners hold a reference to the local list, so they are removed before it goes out of
    // scope.
    for (auto& [name, id] : ids) EventManager::Create()->RemoveListener(name, id);
}

TEST_F(Interaction, TheBackKeyAsksBeforeQuittingAndConfirmingStoresTheGame) {
    std::function<void()> confirm;
    std::string asked;
    run_->Manager()->hooks.closeTopView = [] { return false; };
    run_->Manager()->hooks.showQuitDialog = [&](const std::string& text, std::function<void()> ok) {
        asked = text;
        confirm = std::move(ok);
    };
    Arrange(*run_, {{0, "#KS AH"}, {1, "2C"}});
    run_->Tap(run_->CardPoint(C("AH")));
    ASSERT_TRUE(run_->Settle());
    // Play may already have stored the stacks. Deleting the key first means that finding it later
    // proves the save came from the confirmation.
    KXPlayerPrefs::DeleteKey(PrefsKey::GameData_Stacks);
    run_->Headless()->GetInput().QueueKeyDown(SDLK_ESCAPE);
    run_->Frames(1);
    EXPECT_EQ(asked, "option.quitGame");
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(KXPlayerPrefs::HasKey(PrefsKey::GameData_Stacks))
        << "nothing is stored before the answer";
    confirm();
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_State), 2);
    EXPECT_TRUE(KXPlayerPrefs::HasKey(PrefsKey::GameData_Stacks));
}

TEST_F(Interaction, TheBackKeyClosesAnOpenViewFirst) {
    int closes = 0;
    bool asked = false;
    // Reports a closed view on the first call only, so the first Escape is used up by the view and
    // the second goes on to the quit question.
    run_->Manager()->hooks.closeTopView = [&] { return ++closes == 1; };
    run_->Manager()->hooks.showQuitDialog = [&](const std::string&, std::function<void()>) {
        asked = true;
    };
    run_->Headless()->GetInput().QueueKeyDown(SDLK_ESCAPE);
    run_->Frames(1);
    EXPECT_FALSE(asked);
    run_->Headless()->GetInput().QueueKeyDown(SDLK_ESCAPE);
    run_->Frames(1);
    EXPECT_TRUE(asked);
}

TEST_F(Interaction, AutoCompleteIsRefusedWhileItIsNotOffered) {
    Arrange(*run_, {{0, "#KS AH"}, {1, "2C"}});
    Post(MsgType::Game_AutoComplete);
    EXPECT_FALSE(run_->Controller()->GetAutoComplete()->IsRunning());
    EXPECT_FALSE(run_->Controller()->IsAutoPlay());
    // The ace could go to a foundation, so its staying put shows that the bare message starts
    // nothing.
    EXPECT_EQ(C("AH")->GetStackId(), 0);
}

TEST_F(Interaction, TheClockStartsWithTheFirstMoveAndCountsWholeSecondsWhileItRuns) {
    Arrange(*run_, {{0, "AH"}, {1, "2C"}});
    GameScore& score = run_->Manager()->Score();
    const int64_t before = score.GetTime();
    run_->Headless().RunFor(3.0);
    EXPECT_EQ(score.GetTime(), before) << "no move yet";
    run_->Tap(run_->CardPoint(C("AH")));
    ASSERT_TRUE(run_->Settle());
    ASSERT_TRUE(run_->Controller()->IsTimerRunning());
    // Read only after the card has landed, since the clock starts with the move and may have
    // counted during the flight. Of the 2.5 seconds run next, two whole ones show.
    const int64_t start = score.GetTime();
    run_->Headless().RunFor(2.5);
    EXPECT_EQ(score.GetTime(), start + 2);
    run_->Controller()->StopTimer();
    run_->Headless().RunFor(3.0);
    EXPECT_EQ(score.GetTime(), start + 2);
}

TEST_F(Interaction, TheAutomaticHintShowsNothingWithAnEmptyStockAndNoMove) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_AutoHint_1, 1);
    // A requested hint still points at the stock when cards lie on the waste; the automatic one
    // stays silent in that position.
    Arrange(*run_, {{0, "2C"}, {11, "9D"}});
    while (!S(14)->IsEmpty()) {
        Card* card = S(14)->GetTopCard();
        card->RemoveFromCurrentStack();
        card->node()->SetActive(false);
    }
    run_->Tap(run_->StackPoint(S(5)));
    run_->Headless().RunFor(12.5);
    EXPECT_EQ(run_->Controller()->autoHint, nullptr);
}

TEST_F(Interaction, ANewGameCountsTheAbandonedOneAsLostAndAReplayDoesNot) {
    DataStatistics& stats = PlayerManager::Create()->GetDataStatistics();
    const int played = stats.Get(1).gamePlayed;
    const int plays = PlayerManager::Create()->PlayTime;
    // The replay comes first so that the unchanged figures can be compared with the values read
    // above; the new game then raises both by one, with no win added.
    Post(MsgType::UI_Menu_Replay);
    ASSERT_TRUE(run_->Settle(20));
    EXPECT_EQ(stats.Get(1).gamePlayed, played);
    EXPECT_EQ(PlayerManager::Create()->PlayTime, plays);
    EXPECT_FALSE(run_->Manager()->isNewGame);
    Post(MsgType::UI_Menu_NewGame);
    ASSERT_TRUE(run_->Settle(20));
    EXPECT_EQ(stats.Get(1).gamePlayed, played + 1);
    EXPECT_EQ(stats.Get(1).gameWin, 0);
    EXPECT_EQ(PlayerManager::Create()->PlayTime, plays + 1);
    EXPECT_TRUE(run_->Manager()->isNewGame);
}

TEST_F(Interaction, TheGuideOpensOnTheFirstDealOnlyNotOnItsReplay) {
    ASSERT_EQ(PlayerManager::Create()->PlayTime, 1) << "the set-up dealt a new player's first game";
    int guides = 0;
    // Set after the set-up's deal, so only the replay can raise the count. A replay leaves
    // PlayTime at 1, which means that number alone cannot tell it from the first deal.
    run_->Manager()->hooks.showFirstOpenGuide = [&guides] { ++guides; };
    Post(MsgType::UI_Menu_Replay);
    ASSERT_TRUE(run_->Settle(20));
    EXPECT_TRUE(run_->Manager()->Logic()->IsGamePlayStete());
    EXPECT_EQ(guides, 0) << "a replay of the first deal is not a first deal";
}

TEST_F(Interaction, ARequestedHintThatFindsNothingSaysSoInAToast) {
    // The two of clubs has nowhere to go, and neither the stock nor the waste holds a card.
    Arrange(*run_, {{0, "2C"}, {1, "#9D 3C"}});
    while (!S(14)->IsEmpty()) {
        Card* card = S(14)->GetTopCard();
        card->RemoveFromCurrentStack();
        card->node()->SetActive(false);
    }
    Post(MsgType::UI_Menu_Hit);
    EXPECT_EQ(run_->Controller()->userHint, nullptr);
    EXPECT_EQ(toasts_, std::vector<std::string>{"menu.hint_none"});
    // With a card on the stock the hint points at it and says nothing.
    toasts_.clear();
    // Arranging again brings the hidden cards back and refills the stock, so the only difference
    // from the first half is that a draw is possible.
    Arrange(*run_, {{0, "2C"}, {1, "#9D 3C"}});
    Post(MsgType::UI_Menu_Hit);
    EXPECT_NE(run_->Controller()->userHint, nullptr);
    EXPECT_TRUE(toasts_.empty());
}

TEST_F(Interaction, NAndRAskBeforeThrowingAwayAGameWithMoves) {
    std::vector<std::string> heard;
    std::vector<std::pair<std::string, int>> ids;
    for (const char* m : {MsgType::UI_Menu_NewGame, MsgType::UI_Menu_Replay})
        ids.emplace_back(m, EventManager::Create()->AddListener(
                                m, [&heard](const Message& msg) { heard.push_back(msg.name); }));
    std::vector<std::string> asked;
    std::function<void()> yes;
    run_->Manager()->hooks.askToConfirm = [&](const std::string& text, std::function<void()> ok) {
        asked.push_back(text);
        yes = std::move(ok);
    };
    // Clears all three records before each key, so whatever is found afterwards came from that
    // key, including the stored answer.
    auto press = [&](SDL_Keycode key) {
        heard.clear();
        asked.clear();
        yes = nullptr;
        run_->Headless()->GetInput().QueueKeyDown(key);
        run_->Frames(1);
    };
    Arrange(*run_, {{0, "AH"}, {1, "2C"}});
    // No move yet: nothing to lose, nothing asked.
    ASSERT_EQ(Steps(), 0);
    press(SDLK_r);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(heard, std::vector<std::string>{MsgType::UI_Menu_Replay});
    ASSERT_TRUE(run_->Settle(20));

    // The replay just posted really dealt the cards again, so the position has to be laid out once
    // more.
    Arrange(*run_, {{0, "AH"}, {1, "2C"}});
    run_->Tap(run_->CardPoint(C("AH")));
    ASSERT_TRUE(run_->Settle());
    ASSERT_GT(Steps(), 0);
    const struct {
        SDL_Keycode key;
        const char* question;
        const char* message;
    } cases[] = {{SDLK_n, "menu.confirmNewGame", MsgType::UI_Menu_NewGame},
                 {SDLK_r, "menu.confirmReplay", MsgType::UI_Menu_Replay}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        press(c.key);
        EXPECT_EQ(asked, std::vector<std::string>{c.question});
        EXPECT_TRUE(heard.empty()) << "nothing happens before the answer";
        EXPECT_EQ(C("AH")->GetStackId(), 7);
        ASSERT_TRUE(yes);
    }
    // Answering yes goes ahead; a box left unanswered (or answered no) leaves the game alone.
    yes();
    // The stored answer belongs to the last question, the one for R, so only the replay is posted;
    // the question for N was never answered and left no trace.
    EXPECT_EQ(heard, std::vector<std::string>{MsgType::UI_Menu_Replay});
    for (auto& [name, id] : ids) EventManager::Create()->RemoveListener(name, id);
}
