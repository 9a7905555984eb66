// The undo list: records, layers, flips, the "Game_Undo" chain and the stored form.
#include "play/record_list.h"

#include <gtest/gtest.h>

#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play_fixture.h"

class RecordListTest : public PlayFixture {};

TEST_F(RecordListTest, DragOfARunThatUncoversACardIsUndoneInOneStep) {
    ClearTable();
    // A negative entry places a card face down. The extra 1 lets card 0 be written that way too,
    // since -0 would equal 0. The 2 of diamonds, id 40, becomes -41.
    Place(4, {-Id("2D") - 1, Id("9H"), Id("8S"), Id("7D")});
    Place(2, {Id("TC")});
    score_->Init(20, 0, 0);
    // Pick up the 9 of hearts with the two cards above it and drag it across the table.
    moving_->Add(C(Id("9H")), {100, 100});
    ASSERT_EQ(moving_->GetSize(), 3);
    EXPECT_EQ(moving_->First(), C(Id("9H")));
    moving_->SetMoveStarted(true);
    moving_->Move({-250, 400});
    headless_.Run(2);
    moving_->MoveToDestination(S(2), true);
    moving_->Reset();
    Settle();
    EXPECT_EQ(Ids(2), (std::vector<int>{Id("TC"), Id("9H"), Id("8S"), Id("7D")}));
    EXPECT_TRUE(C(Id("2D"))->isUp);
    EXPECT_EQ(score_->GetScore(), 25);  // the flip
    ASSERT_EQ(records_->Count(), 1u);
    // The three cards share layer 0 and came from stack 4. The uncovered 2 of diamonds, id 40, is
    // stored as a flip of the same record, so one undo both returns the run and turns the card
    // face down.
    EXPECT_EQ(RecordsToJson(records_->GetSaveData()),
              "[{\"cards\":[21,33,45],\"origins\":[4,4,4],\"orders\":[0,0,0],\"flips\":[40]}]");
    EXPECT_TRUE(records_->Undo());
    Settle();
    EXPECT_EQ(Ids(4), (std::vector<int>{Id("2D"), Id("9H"), Id("8S"), Id("7D")}));
    EXPECT_FALSE(C(Id("2D"))->isUp);
    EXPECT_EQ(score_->GetScore(), 20);
    EXPECT_EQ(records_->Count(), 0u);
    EXPECT_FALSE(records_->Undo());  // nothing left
    // The cards are laid out in their fan again.
    EXPECT_FLOAT_EQ(C(Id("9H"))->node()->localPosition().y, -S(4)->faceDwonSpacing);
}

TEST_F(RecordListTest, WasteShiftLayerIsUndoneBeforeThePlay) {
    ClearTable();
    // The waste is spread over three stacks: 11 holds the newest, playable card, 12 the one
    // before, and 13 the rest with its top card last.
    Place(13, {Id("3C"), Id("4C")});
    Place(12, {Id("5C")});
    Place(11, {Id("6H")});
    Place(0, {Id("7S")});
    // Play the waste card; one frame later the fan refills as a layer of the same record.
    MoveGroup(Id("6H"), 0);
    headless_.Run(2);
    Settle();
    EXPECT_EQ(Ids(11), (std::vector<int>{Id("5C")}));
    EXPECT_EQ(Ids(12), (std::vector<int>{Id("4C")}));
    EXPECT_EQ(Ids(13), (std::vector<int>{Id("3C")}));
    ASSERT_EQ(records_->Count(), 1u);
    const RecordSaveData r = records_->GetSaveData()[0];
    EXPECT_EQ(r.cards, (std::vector<int>{Id("4C"), Id("5C"), Id("6H")}));
    EXPECT_EQ(r.origins, (std::vector<int>{13, 12, 11}));
    // The refill happened after the play but goes in front of it as layer 0, pushing the play to
    // layer 1. Undo starts at layer 0: the 4 and 5 of clubs go back to 13 and 12 first, which
    // frees stack 11 for the 6 of hearts.
    EXPECT_EQ(r.orders, (std::vector<int>{0, 0, 1}));
    // A second refill request with the fan full changes nothing and adds no layer.
    game_->TestAfterMove();
    EXPECT_EQ(records_->GetSaveData()[0].cards.size(), 3u);
    UndoAll();
    EXPECT_EQ(Ids(11), (std::vector<int>{Id("6H")}));
    EXPECT_EQ(Ids(12), (std::vector<int>{Id("5C")}));
    EXPECT_EQ(Ids(13), (std::vector<int>{Id("3C"), Id("4C")}));
    EXPECT_EQ(Ids(0), (std::vector<int>{Id("7S")}));
    // The sibling index decides which stack is drawn over the others. It must again rise from 13
    // to 11, so that the newest waste card lies on top.
    auto order = [&](int s) { return S(s)->node()->GetSiblingIndex(); };
    EXPECT_GT(order(11), order(12));
    EXPECT_GT(order(12), order(13));
}

TEST_F(RecordListTest, DrawThreeAndRecycleWithTheirUndo) {
    // The touch on the stock reads this setting, so it is set before the draw. With 3, up to three
    // cards are turned in one touch.
    KXPlayerPrefs::SetInt(PrefsKey::GameData_Difficulty, 3);
    ClearTable();
    // The last card listed is the top of the stock, so the 5 of clubs is drawn first and the 3
    // last. The 3 therefore ends on stack 11, while the 5 lands on stack 13 above the shifted 8
    // and 9 of hearts.
    Place(14, {Id("AC"), Id("2C"), Id("3C"), Id("4C"), Id("5C")});
    Place(11, {Id("9H")});
    Place(12, {Id("8H")});
    Place(13, {Id("7H")});
    EXPECT_EQ(game_->MainStackTouch(), Klondike::kDrawn);
    Settle();
    EXPECT_EQ(Ids(11), (std::vector<int>{Id("3C")}));
    EXPECT_EQ(Ids(12), (std::vector<int>{Id("4C")}));
    EXPECT_EQ(Ids(13), (std::vector<int>{Id("7H"), Id("8H"), Id("9H"), Id("5C")}));
    // One record: the drawn cards from the last drawn to the first, then the shifted ones.
    const RecordSaveData r = records_->GetSaveData().back();
    EXPECT_EQ(r.cards, (std::vector<int>{Id("3C"), Id("4C"), Id("5C"), Id("8H"), Id("9H")}));
    // The 7 of hearts was already on stack 13 and did not move, so it is not part of the record.
    EXPECT_EQ(r.origins, (std::vector<int>{14, 14, 14, 12, 11}));
    UndoAll();
    EXPECT_EQ(Ids(14), (std::vector<int>{Id("AC"), Id("2C"), Id("3C"), Id("4C"), Id("5C")}));
    for (int id : Ids(14)) EXPECT_FALSE(C(id)->isUp);
    EXPECT_EQ(Ids(11), (std::vector<int>{Id("9H")}));
    EXPECT_EQ(Ids(12), (std::vector<int>{Id("8H")}));
    EXPECT_EQ(Ids(13), (std::vector<int>{Id("7H")}));

    // Recycle: the waste goes back to the stock in one record, and undo restores every slot.
    ClearTable();
    Place(13, {Id("TD"), Id("JD"), Id("QD")});
    Place(12, {Id("KD")});
    Place(11, {Id("AS")});
    score_->Init(-15, 0, 0);
    EXPECT_EQ(game_->MainStackTouch(), Klondike::kRecycled);
    Settle();
    EXPECT_EQ(score_->GetScore(), 0);
    // The newest waste card goes to the bottom and the oldest, the 10 of diamonds, ends on top, so
    // the next pass draws the cards in the same order as before.
    EXPECT_EQ(Ids(14), (std::vector<int>{Id("AS"), Id("KD"), Id("QD"), Id("JD"), Id("TD")}));
    UndoAll();
    EXPECT_EQ(Ids(13), (std::vector<int>{Id("TD"), Id("JD"), Id("QD")}));
    EXPECT_EQ(Ids(12), (std::vector<int>{Id("KD")}));
    EXPECT_EQ(Ids(11), (std::vector<int>{Id("AS")}));
    for (int s = 11; s <= 13; ++s)
        for (int id : Ids(s)) EXPECT_TRUE(C(id)->isUp);
    EXPECT_TRUE(S(14)->IsEmpty());
    // An empty stock with an empty waste does nothing and records nothing.
    ClearTable();
    records_->Reset();
    EXPECT_EQ(game_->MainStackTouch(), Klondike::kNothing);
    EXPECT_EQ(records_->Count(), 0u);
}

TEST_F(RecordListTest, ListEdgeCases) {
    ClearTable();
    Place(0, {Id("KC")});
    // A flip is attached to the newest record, so with an empty list there is nothing to hold it.
    records_->AddFlip(C(Id("KC")));  // no record: ignored
    EXPECT_EQ(records_->Count(), 0u);
    // With no record to extend, this opens a new one instead of dropping the card.
    records_->AddToLastEntry(C(Id("KC")), S(0));
    ASSERT_EQ(records_->Count(), 1u);
    EXPECT_EQ(records_->GetSaveData()[0].orders, std::vector<int>{0});
    records_->Add({C(Id("KC"))}, S(3));
    records_->AddToLastEntry({C(Id("QH")), C(Id("JS"))}, {S(11), S(12)});
    // The two added cards form a new layer 0 and the king, recorded first, moves up to layer 1.
    EXPECT_EQ(records_->GetSaveData()[1].orders, (std::vector<int>{0, 0, 1}));
    // Only the five newest records count as recent, and never the first one of the game.
    records_->Reset();
    records_->Add({C(Id("KC"))}, S(3));
    EXPECT_FALSE(records_->MovedRecentlyFrom(Id("KC"), 3, 5));
    records_->Add({C(Id("KC"))}, S(4));
    EXPECT_TRUE(records_->MovedRecentlyFrom(Id("KC"), 4, 5));
    // The king's move is at index 1. Five more records take indexes 2 to 6 and fill the window of
    // five, so it is no longer recent.
    for (int i = 0; i < 5; ++i) records_->Add({C(Id("2C"))}, S(5));
    EXPECT_FALSE(records_->MovedRecentlyFrom(Id("KC"), 4, 5));
}

TEST_F(RecordListTest, StoredFormRoundTripAndDamagedData) {
    const std::string text =
        "[{\"cards\":[38,37],\"origins\":[4,4],\"orders\":[0,0],\"flips\":[21]}]";
    auto parsed = RecordsFromJson(text);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(records_->Load(*parsed));
    EXPECT_EQ(RecordsToJson(records_->GetSaveData()), text);
    // Missing layers restore as 0.
    ASSERT_TRUE(records_->Load(
        *RecordsFromJson("[{\"cards\":[1,2,3],\"origins\":[0,0,0],\"orders\":[1]}]")));
    EXPECT_EQ(records_->GetSaveData()[0].orders, (std::vector<int>{1, 0, 0}));
    struct Bad {
        const char* text;
        bool parses;
    };
    // The first three texts already fail in the parser. The other four are well formed but refused
    // by `Load`: two cards with one origin, a card id above 51, a stack above 14, and a flipped
    // card id of 52.
    for (Bad b :
         {Bad{"not json", false}, Bad{"{\"cards\":[1]}", false},
          Bad{"[{\"cards\":[\"x\"]}]", false}, Bad{"[{\"cards\":[1,2],\"origins\":[0]}]", true},
          Bad{"[{\"cards\":[99],\"origins\":[0]}]", true},
          Bad{"[{\"cards\":[1],\"origins\":[15]}]", true},
          Bad{"[{\"cards\":[],\"origins\":[],\"flips\":[52]}]", true}}) {
        // Puts a record in the list first, so the count of 0 below proves that a refused load also
        // clears what was there.
        records_->Add({C(1)});
        auto p = RecordsFromJson(b.text);
        EXPECT_EQ(p.has_value(), b.parses) << b.text;
        if (p) {
            EXPECT_FALSE(records_->Load(*p)) << b.text;
            EXPECT_EQ(records_->Count(), 0u) << b.text;
        }
    }
}

// Damaged stored histories that must not load: entries that are not records, lists no move can
// make, and a text too long to be one game's history.
TEST(StoredRecords, EntriesThatAreNotRecordsRefuseTheList) {
    std::string fiftyThree = "[{\"cards\":[";
    for (int i = 0; i < 53; ++i) fiftyThree += (i ? ",1" : "1");
    fiftyThree += "],\"origins\":[0]}]";
    std::string huge = "[";
    while (huge.size() <= kMaxStoredRecordsText) huge += "{\"cards\":[1],\"origins\":[0]},";
    // Replaces the trailing comma, which leaves valid JSON. The text is refused for its length
    // alone.
    huge.back() = ']';
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    } cases[] = {
        {"numbers", "[1,2,3]", "entry 0 is not an object"},
        {"a null after a record", "[{\"cards\":[1],\"origins\":[0]},null]",
         "entry 1 is not an object"},
        {"a nested array", "[[{\"cards\":[1]}]]", "entry 0 is not an object"},
        {"a text", "[\"cards\"]", "entry 0 is not an object"},
        {"53 cards in one move", fiftyThree, "lists 53 cards"},
        {"too long a text", huge, "more than the"},
    };
    // One bad entry refuses the whole list: in the second case the good record before the null is
    // not returned either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXLogCapture log;
        EXPECT_FALSE(RecordsFromJson(c.text));
        EXPECT_TRUE(log.Contains(KXLog::Level::Error, c.logged));
    }
}

TEST_F(RecordListTest, ALongStoredHistoryKeepsItsNewestRecords) {
    std::string text = "[";
    const size_t stored = kMaxStoredRecords + 25;
    // The remainders keep card ids within 0 to 51 and stacks within 0 to 6, so the length of the
    // history is the only unusual thing about it.
    for (size_t i = 0; i < stored; ++i)
        text += "{\"cards\":[" + std::to_string(i % 52) + "],\"origins\":[" +
                std::to_string(i % 7) + "]},";
    text.back() = ']';
    KXLogCapture log;
    auto parsed = RecordsFromJson(text);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), kMaxStoredRecords);
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "the oldest 25 are dropped"));
    // Entries 0 to 24 are dropped, so the oldest one kept is number 25, which holds card 25.
    EXPECT_EQ(parsed->front().cards, std::vector<int>{25 % 52});
    EXPECT_EQ(parsed->back().cards, std::vector<int>{static_cast<int>((stored - 1) % 52)});
    ASSERT_TRUE(records_->Load(*parsed));
    EXPECT_EQ(records_->Count(), kMaxStoredRecords);
}
