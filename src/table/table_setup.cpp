/*
 * Lays out the live table for one orientation, and the order of the steps matters. Stacks and, if
 * asked, cards come first, then the spacings shared by the stacks, then each stack's fan direction
 * and the borders for those directions. The closing UpdateSpacing pass runs last because it works
 * from what the earlier steps set.
 */
#include "table/table_setup.h"

#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace tablesetup {

namespace {
constexpr float kLandscapeFaceDownSpacing = 10.0f;
constexpr float kPortraitFaceDownSpacing = 20.0f;
}  // namespace

void SetupLayout(CardGame& game, bool isLandscape, bool loadCards) {
    game.SetStacks(isLandscape);
    if (loadCards) game.LoadCards();
    Stack::defaultSpacing = Stack::CalculateDownSpacing(Card::scale);
    Stack::defaultFaceDownSpacing =
        isLandscape ? kLandscapeFaceDownSpacing : kPortraitFaceDownSpacing;
    std::vector<Stack*>& stacks = game.Board().stacks;
    for (Stack* s : stacks) s->ApplyDefaultSpacing();
    // An explicit direction list wins, and stacks beyond its end get NONE. Without one, indexes up
    // to the last tableau id fan down.
    const auto& directions = game.Directions();
    for (size_t i = 0; i < stacks.size(); ++i) {
        Stack* s = stacks[i];
        if (directions) {
            s->SetSpacingDirection(i < directions->size() ? (*directions)[i]
                                                          : Stack::SpacingDirection::NONE);
        } else {
            s->SetSpacingDirection(static_cast<int>(i) > game.GetLastTableauId()
                                       ? Stack::SpacingDirection::NONE
                                       : Stack::SpacingDirection::DOWN);
        }
    }
    game.ApplyDirectionBorders(isLandscape);
    for (Stack* s : stacks) s->UpdateSpacing();
}

}  // namespace tablesetup
