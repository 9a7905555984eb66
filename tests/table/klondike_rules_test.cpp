#include "table/klondike_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "board_strings.h"

using boardtext::CardId;
using boardtext::Make;
using namespace klondike;

namespace {
int C(const char* s) { return CardId(s); }
}  // namespace

TEST(KlondikeRules, CanCardBePlaced) {
    struct Case {
        const char* top;
        const char* card;
        rules::PlayMode mode;
        rules::PlayMode3 dir;
        bool wrap;
        bool ok;
    };
    const Case cases[] = {
        {"7S", "6H", rules::ALTERNATING_COLOR, rules::DESCENDING, false, true},
        {"7S", "6C", rules::ALTERNATING_COLOR, rules::DESCENDING, false, false},
        {"7S", "5H", rules::ALTERNATING_COLOR, rules::DESCENDING, false, false},
        {"7C", "6D", rules::ALTERNATING_COLOR, rules::DESCENDING, false, true},
        {"AH", "2H", rules::SAME_FAMILY, rules::ASCENDING, false, true},
        {"AH", "2D", rules::SAME_FAMILY, rules::ASCENDING, false, false},
        {"AH", "KS", rules::ALTERNATING_COLOR, rules::DESCENDING, false, false},
        {"AH", "KS", rules::ALTERNATING_COLOR, rules::DESCENDING, true, true},
        {"KH", "AH", rules::SAME_FAMILY, rules::ASCENDING, true, true},
        {"5C", "6S", rules::SAME_COLOR, rules::ASCENDING, false, true},
        {"5C", "6H", rules::DOESNT_MATTER, rules::ASCENDING, false, true},
        {"5C", "6H", static_cast<rules::PlayMode>(9), rules::ASCENDING, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::CanCardBePlaced(C(c.top), C(c.card), c.mode, c.dir, c.wrap), c.ok)
            << c.card << " on " << c.top;
}

TEST(KlondikeRules, CardTestByStackKind) {
    const Position p = Make({{0, "KS"}, {7, "AH"}, {11, "2H"}});
    struct Case {
        int stack;
        const char* card;
        bool single;
        bool ok;
    };
    const Case cases[] = {
        {1, "KD", true, true},                           // empty column takes a king
        {1, "QD", true, false},                          // and nothing else
        {0, "QH", true, true},                           // red queen on black king
        {0, "QC", true, false},  {8, "AC", true, true},  // empty foundation takes an ace
        {8, "2C", true, false},  {7, "2H", true, true},  // same suit ascending
        {7, "2H", false, false},  // a group of two never lands on a foundation
        {7, "2D", true, false},  {11, "3H", true, false},  // waste and stock never accept
        {14, "3H", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardTest(p, c.stack, C(c.card), c.single), c.ok) << c.card << " -> " << c.stack;
}

TEST(KlondikeRules, FacesGateTheTestUnlessAutoCompleteRuns) {
    const Position p = Make({{0, "#8S"}, {1, "8C"}});
    EXPECT_FALSE(klondike::Test(p, C("7H"), true, 0, {}));  // top of the destination face down
    EXPECT_TRUE(klondike::Test(p, C("7H"), true, 0, {true, true}));
    EXPECT_FALSE(klondike::Test(p, C("7H"), false, 1, {}));  // the card itself face down
    EXPECT_TRUE(klondike::Test(p, C("7H"), true, 1, {}));
}

TEST(KlondikeRules, RunsUpToTop) {
    const Position p = Make({{0, "#9D 8S 7H 6C"}, {1, "8S 7H 7C"}, {2, "9H #8S 7H"}});
    EXPECT_TRUE(TestCardsUpToTop(p, 0, 1, rules::ALTERNATING_COLOR));
    EXPECT_FALSE(TestCardsUpToTop(p, 0, 0, rules::ALTERNATING_COLOR));  // face-down card in it
    EXPECT_TRUE(TestCardsUpToTop(p, 0, 3, rules::ALTERNATING_COLOR));   // a single card
    EXPECT_FALSE(TestCardsUpToTop(p, 1, 0, rules::ALTERNATING_COLOR));
    EXPECT_FALSE(TestCardsUpToTop(p, 2, 0, rules::ALTERNATING_COLOR));
}

TEST(KlondikeRules, WasteSlotsCoverEachOther) {
    struct Case {
        const char* s11;
        const char* s12;
        int slot;
        bool ok;
    };
    const Case cases[] = {
        {"5H", "6H", 11, true}, {"5H", "6H", 12, false}, {"", "6H", 12, true},
        {"", "6H", 13, false},  {"5H", "", 13, false},   {"", "", 13, true},
    };
    for (const Case& c : cases) {
        const Position p = Make({{11, c.s11}, {12, c.s12}, {13, "9C"}});
        EXPECT_EQ(AddCardToMovementGameTest(p, c.slot), c.ok) << c.slot;
    }
}

TEST(KlondikeRules, DoubleTapTargets) {
    // Column 2 holds a black 7 with a red 8 dragged onto it from elsewhere and a red 6 above.
    const Position p = Make({{0, "KC"},
                             {1, "9D"},
                             {2, "7C 8H 6D"},
                             {3, ""},
                             {4, "AS"},
                             {7, ""},
                             {5, "#2C 8S"},
                             {6, "QD"}});
    EXPECT_EQ(DoubleTapTest(p, 4, 0), 7);  // an ace goes home first
    // A lone king at the bottom of its column would only swap one empty column for another.
    EXPECT_EQ(DoubleTapTest(p, 0, 0), std::nullopt);
    EXPECT_EQ(DoubleTapTest(p, 6, 0), 0);  // queen onto the king
    EXPECT_EQ(DoubleTapTest(p, 5, 1), 1);  // black 8 on red 9
    // The 7 of clubs fits on the 8 of hearts lying above it in its own pile; the tap must not
    // "move" it onto itself.
    EXPECT_EQ(DoubleTapTest(p, 2, 0), std::nullopt);
    const Position q = Make({{0, "KC 5S"}, {1, ""}, {2, "#3D KH"}});
    EXPECT_EQ(DoubleTapTest(q, 2, 1),
              1);  // a king that is not at the bottom may go to an empty column
    EXPECT_EQ(DoubleTapTest(q, 0, 0), std::nullopt);  // nor with the cards above it
    EXPECT_EQ(
        DoubleTapTest(
            Make({{0, "KC"}, {1, "QD"}, {2, "2S"}, {3, "3S"}, {4, "4S"}, {5, "5S"}, {6, "6S"}}), 0,
            0),
        std::nullopt);
}

TEST(KlondikeRules, HintOrder) {
    struct Case {
        Position p;
        std::optional<CardAndStack> hint;
    };
    const Case cases[] = {
        // A column's lowest face-up card onto another column comes before anything else.
        {Make({{0, "#2C 5D"}, {1, "AH"}, {2, "6S"}}), CardAndStack(C("5D"), 2)},
        // A top card to a foundation.
        {Make({{0, "#2C 5D"}, {1, "AH"}}), CardAndStack(C("AH"), 7)},
        // A king at the bottom and an ace are never offered to another column.
        {Make({{0, "KD"}, {1, ""}, {2, "AS"}, {3, "#4C 2D"}}), CardAndStack(C("AS"), 7)},
        // The waste: slot 12's card when 11 is empty; columns before foundations.
        {Make({{0, "8C"}, {12, "7H"}, {13, "AS"}}), CardAndStack(C("7H"), 0)},
        // While slot 12 holds a card, slot 13 is not looked at.
        {Make({{0, "8C"}, {12, "QH"}, {13, "AS"}}), std::nullopt},
        {Make({{0, "8C"}, {13, "AS"}}), CardAndStack(C("AS"), 7)},
        {Make({{0, "#8C"}, {1, "#9C"}}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(HintTest(c.p), c.hint) << c.p.ToString();
}

TEST(KlondikeRules, AutoCompleteStart) {
    struct Case {
        Position p;
        bool drawThree;
        bool ok;
    };
    const Case cases[] = {
        {Make({{0, "KC QH"}, {14, "#2C #3C #4C"}, {13, "5C 6C"}}), false, true},
        {Make({{0, "#KC QH"}}), false, false},
        {Make({{0, "KC QH"}, {14, "#2C #3C"}}), true, false},
        {Make({{0, "KC QH"}, {14, "#2C"}, {11, "3C"}}), true, true},
        {Make({{0, "KC QH"}, {12, "3C"}}), true, false},
        {Make({{0, "KC QH"}, {13, "3C"}}), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoCompleteStartTest(c.p, c.drawThree), c.ok) << c.p.ToString();
}

TEST(KlondikeRules, AutoCompleteTakesColumnsThenAnyFaceUpWasteCard) {
    EXPECT_EQ(AutoCompletePhaseTwo(Make({{7, "AH"}, {11, "3H"}, {3, "2S"}})), std::nullopt);
    const Position p = Make({{7, "AH"}, {8, "AS"}, {0, "3C"}, {1, "2S"}, {13, "2H 9C"}});
    EXPECT_EQ(AutoCompletePhaseTwo(p), CardAndStack(C("2S"), 8));
    // The 2 of hearts lies under the 9 of clubs on slot 13 and still goes.
    const Position q = Make({{7, "AH"}, {0, "3C"}, {13, "2H 9C"}});
    EXPECT_EQ(AutoCompletePhaseTwo(q), CardAndStack(C("2H"), 7));
    EXPECT_EQ(AutoCompletePhaseTwo(Make({{0, "3C"}, {14, "#AC"}})), std::nullopt);
}

TEST(KlondikeRules, PointsPerMove) {
    struct Case {
        int o;
        int d;
        int points;
    };
    const Case cases[] = {{11, 0, 5},  {13, 6, 5},   {12, 7, 10},  {3, 10, 10},
                          {8, 2, -10}, {8, 11, -10}, {8, 14, -10}, {4, 4, 5},
                          {2, 5, 0},   {14, 11, 0},  {11, 14, 0},  {7, 8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AddPointsToScore(c.o, c.d), c.points) << c.o << "->" << c.d;
}

TEST(KlondikeRules, WinNeedsThirteenOnEachFoundation) {
    Position p;
    for (int id = 0; id < 52; ++id) p.Push(7 + id / 13, id, true);
    EXPECT_TRUE(WinTest(p));
    p.Pop(10);
    p.Push(0, 51, true);
    EXPECT_FALSE(WinTest(p));
}

TEST(KlondikeRules, LegalMovesOfSmallPositions) {
    auto sorted = [](std::vector<CardAndStack> v) {
        std::sort(v.begin(), v.end(), [](auto a, auto b) {
            return std::pair(a.cardId, a.stackId) < std::pair(b.cardId, b.stackId);
        });
        return v;
    };
    std::vector<CardAndStack> moves;
    // Only the 2 of diamonds can go (onto its ace); the king on slot 12 is covered by slot 11.
    LegalMoves(Make({{0, "#5C 9H 8C"}, {1, "9S"}, {7, "AD"}, {11, "2D"}, {12, "KH"}}), moves);
    EXPECT_EQ(moves, (std::vector<CardAndStack>{{C("2D"), 7}}));
    // A king under another card moves with it to any empty column; a waste 8 to either black 9.
    LegalMoves(Make({{0, "9C"}, {1, "9S"}, {11, "8D"}, {2, "KD QC"}}), moves);
    EXPECT_EQ(
        sorted(moves),
        sorted(
            {{C("KD"), 3}, {C("KD"), 4}, {C("KD"), 5}, {C("KD"), 6}, {C("8D"), 0}, {C("8D"), 1}}));
    // A foundation card may come back down.
    LegalMoves(Make({{7, "AH 2H"}, {0, "3S"}, {1, "#KC"}}), moves);
    EXPECT_EQ(moves, (std::vector<CardAndStack>{{C("2H"), 0}}));
}

TEST(KlondikeRules, DealIsTheUsualTriangle) {
    std::vector<int> order(52);
    for (int i = 0; i < 52; ++i) order[i] = i;
    const Position p = Position::Deal(order);
    // The last element of the order is dealt first, onto column 0.
    ASSERT_EQ(p.Size(0), 1);
    EXPECT_EQ(p.Id(0, 0), 51);
    EXPECT_TRUE(p.Up(0, 0));
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(p.Size(c), c + 1);
        for (int i = 0; i < c; ++i) EXPECT_FALSE(p.Up(c, i));
    }
    EXPECT_EQ(p.Id(1, 0), 50);  // second card of the first row
    EXPECT_EQ(p.Id(1, 1), 44);  // first card of the second row
    EXPECT_EQ(p.Size(kStock), 24);
    EXPECT_EQ(p.TopId(kStock), 23);
}

TEST(KlondikeRules, LegalMovesAgreeWithTheCardTestOnRandomPositions) {
    // The move generator reads each destination once; here every candidate is asked the
    // card-level test instead, on positions reached by random play.
    std::mt19937 rng(99);
    std::vector<CardAndStack> fast, slow;
    for (int g = 0; g < 40; ++g) {
        std::vector<int> order(52);
        for (int i = 0; i < 52; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        Position p = Position::Deal(order);
        for (int step = 0; step < 80; ++step) {
            slow.clear();
            for (int s = 0; s <= kWaste3; ++s) {
                const int n = p.Size(s);
                if (n == 0) continue;
                const bool waste = IsWaste(s), foundation = IsFoundation(s);
                if (waste && !AddCardToMovementGameTest(p, s)) continue;
                const int from = (waste || foundation) ? n - 1 : FirstUpIndex(p, s);
                if (from < 0) continue;
                for (int i = from; i < n; ++i)
                    for (int d = 0; d <= (foundation ? kLastTableau : kLastFoundation); ++d)
                        if (d != s &&
                            klondike::Test(p, p.Id(s, i), p.Up(s, i), d, {false, i == n - 1}))
                            slow.emplace_back(p.Id(s, i), d);
            }
            LegalMoves(p, fast);
            auto key = [](const CardAndStack& m) { return std::pair(m.cardId, m.stackId); };
            auto byKey = [&](const CardAndStack& a, const CardAndStack& b) {
                return key(a) < key(b);
            };
            std::sort(fast.begin(), fast.end(), byKey);
            std::sort(slow.begin(), slow.end(), byKey);
            ASSERT_EQ(fast, slow) << p.ToString();
            if (fast.empty() || rng() % 4 == 0) ApplyStockTap(p, g % 2 == 0);
            else {
                const CardAndStack m = fast[rng() % fast.size()];
                ApplyMove(p, m.cardId, m.stackId);
            }
            ApplyWasteRefill(p);
        }
    }
}
