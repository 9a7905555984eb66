// The magic wand's choice of card on compact boards.

#include <gtest/gtest.h>

#include "board_strings.h"
#include "table/magic_move.h"

using boardtext::CardId;
using boardtext::Make;

// Runs the wand's search on boards written as text, where # marks a face-down card. Hidden column
// cards that fit a foundation come first and the lowest rank wins; the waste and the stock count
// only if hidden column cards exist but none of them fits. An ace goes to the first empty
// foundation, so it lands on 8 when 7 already holds the ace of clubs.
TEST(MagicMoveSearch, PicksTheLowestFittingCardPreferringHiddenTableauCards) {
    struct Case {
        const char* name;
        Position board;
        std::optional<CardAndStack> expected;
    } cases[] = {
        {"a hidden ace under hidden cards and a run",
         Make({{0, "#5D #9C #AH #3S 8D 7C"}, {1, "KS"}}), CardAndStack(CardId("AH"), 7)},
        {"the lowest of several fitting hidden cards",
         Make({{0, "#2C 5H"}, {1, "#AS 6H"}, {2, "#AD 7H"}, {7, "AC"}}),
         CardAndStack(CardId("AS"), 8)},
        {"the first found among equal ranks, column by column",
         Make({{3, "#AD 7H"}, {1, "#AS 6H"}}), CardAndStack(CardId("AS"), 7)},
        {"the next rank of a started foundation", Make({{0, "#3C 5H"}, {1, "#2C 6H"}, {8, "AC"}}),
         CardAndStack(CardId("2C"), 8)},
        {"hidden cards out of reach leave the waste and the stock, lowest first",
         Make({{0, "#9C 5H"}, {11, "3D"}, {13, "AD"}, {14, "#2S #AS"}}),
         CardAndStack(CardId("AD"), 7)},
        {"no hidden tableau card: nothing, even with a fitting stock card",
         Make({{0, "5H"}, {14, "#AS"}}), std::nullopt},
        {"hidden cards and no fitting card anywhere", Make({{0, "#9C 5H"}, {14, "#7S"}}),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(magicmove::FindMagicMove(c.board), c.expected);
    }
}

// Both aces fit an empty foundation and rank below the 3 of clubs, yet the list holds only the 3,
// because a fitting hidden column card shuts out the waste and the stock.
TEST(MagicMoveSearch, HiddenCandidatesHideTheWasteAndStockOnes) {
    const Position board = Make({{0, "#3C 5H"}, {8, "AC 2C"}, {11, "AD"}, {14, "#AS"}});
    const std::vector<CardAndStack> all = magicmove::Candidates(board);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], CardAndStack(CardId("3C"), 8));
}
