/*
 * Holds the shared state of one table and carries out its card moves. The screen functions work in
 * portrait terms and cache a reference size, from which the table size and the column limits
 * follow. The short MoveToStack forms all end in the list form, which records and scores first,
 * then changes the stacks, and finally runs one completion that re-spaces the columns and clears
 * the moving flag.
 */
#include "table/share_data.h"

#include <fmt/format.h>
#include <algorithm>
#include <memory>

#include "engine/engine.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/stack.h"

// ---- CardAndStack

CardAndStack::CardAndStack(const Card* card, const Stack* stack)
    : cardId(card ? card->Id() : -1), stackId(stack ? stack->id : -1) {}

// An id of -1, stored for a null card, comes back as nullptr through the range check of CardById.
Card* CardAndStack::GetCard(const ShareData& board) const { return board.CardById(cardId); }

Stack* CardAndStack::GetStack(const ShareData& board) const { return board.StackById(stackId); }

std::string CardAndStack::ToString() const {
    return fmt::format("[CardAndStack] card = {} , stackId = {}", cardId, stackId);
}

// ---- lookup

std::optional<float> ShareData::CoveredFloor(float xMin, float xMax, float belowY) const {
    if (!coveringAreas) return std::nullopt;
    std::optional<float> floor;
    for (const engine::Rect& r : coveringAreas()) {
        // Empty areas are skipped, and so are those that merely touch the range: for 100 to 200,
        // an area starting at x = 200 does not count.
        if (r.w <= 0 || r.h <= 0 || r.xMin() >= xMax || r.xMax() <= xMin) continue;
        // World y grows upwards, so yMax is an area's top. With belowY 0 and tops at 40, -200 and
        // -350, the first is skipped and -200 is returned.
        if (r.yMax() > belowY) continue;
        if (!floor || r.yMax() > *floor) floor = r.yMax();
    }
    return floor;
}

Card* ShareData::CardById(int id) const {
    return id >= 0 && id < static_cast<int>(cards.size()) ? cards[id] : nullptr;
}

Stack* ShareData::StackById(int id) const {
    return id >= 0 && id < static_cast<int>(stacks.size()) ? stacks[id] : nullptr;
}

// ---- screen and table

namespace {

bool ScreenIsLandscape() {
    const auto o = engine::Current().GetScreen().orientation();
    return o == engine::ScreenOrientation::LandscapeLeft ||
           o == engine::ScreenOrientation::LandscapeRight;
}

}  // namespace

// Width and height swap in landscape, so a 1280 x 720 landscape screen still reports a width of
// 720. Without a running engine the design size is used.
int ShareData::ScreenWidth() const {
    if (!engine::HasCurrent()) return RESOURCE_SCREEN_WIDTH;
    const auto& s = engine::Current().GetScreen();
    return ScreenIsLandscape() ? s.height() : s.width();
}

int ShareData::ScreenHeight() const {
    if (!engine::HasCurrent()) return RESOURCE_SCREEN_HEIGHT;
    const auto& s = engine::Current().GetScreen();
    return ScreenIsLandscape() ? s.width() : s.height();
}

int ShareData::GetReferenceScreenWidth() {
    // Zero means not computed yet; afterwards the cached value stays, even if the screen changes,
    // until the field is set to 0 again.
    if (referenceScreenWidth == 0) {
        // The 64-bit product cannot overflow. A 1536 x 2048 screen gives 1536 * 1280 / 2048 = 960,
        // while 1080 x 2400 gives 576 and is raised to 720.
        const long long w = ScreenWidth(), h = ScreenHeight();
        referenceScreenWidth = h > 0 ? static_cast<int>(std::max<long long>(
                                           RESOURCE_SCREEN_WIDTH, w * RESOURCE_SCREEN_HEIGHT / h))
                                     : RESOURCE_SCREEN_WIDTH;
    }
    return referenceScreenWidth;
}

int ShareData::GetReferenceScreenHeight() {
    if (referenceScreenHeight == 0) {
        // The counterpart for tall screens: 1080 x 2400 gives 2400 * 720 / 1080 = 1600, while 1536
        // x 2048 gives 960 and is raised to 1280. A screen is thus extended along one axis and
        // never falls below the design size on the other.
        const long long w = ScreenWidth(), h = ScreenHeight();
        referenceScreenHeight = w > 0 ? static_cast<int>(std::max<long long>(
                                            RESOURCE_SCREEN_HEIGHT, h * RESOURCE_SCREEN_WIDTH / w))
                                      : RESOURCE_SCREEN_HEIGHT;
    }
    return referenceScreenHeight;
}

int ShareData::GetMaxReferenceScreenSzie() {
    return std::max(GetReferenceScreenWidth(), GetReferenceScreenHeight());
}

void ShareData::SetGameTableSize(int orientation, int left, int right, int top, int bottom) {
    // Orientation 0 is portrait and 1 is landscape; other values leave the table size unchanged.
    if (orientation == 0) {
        gameTableWidth = GetReferenceScreenWidth() - left - right;
        gameTableHeight = GetReferenceScreenHeight() - top - bottom;
    } else if (orientation == 1) {
        // The stored size stays in portrait terms, so landscape's top and bottom insets reduce the
        // width. From 720 x 1280 with left and right 40 and top 10, the result is 710 x 1200.
        gameTableWidth = GetReferenceScreenWidth() - top - bottom;
        gameTableHeight = GetReferenceScreenHeight() - left - right;
    }
}

int ShareData::GetGameTableWidth(bool isLandscape) const {
    // Swaps the portrait values back for landscape: the 710 x 1200 table is 1200 wide there.
    return isLandscape ? gameTableHeight : gameTableWidth;
}
int ShareData::GetGameTableHeight(bool isLandscape) const {
    return isLandscape ? gameTableWidth : gameTableHeight;
}

// ---- settings

int ShareData::GetSettingDifficulty() const {
    return KXPlayerPrefs::GetInt(PrefsKey::Setting_Difficulty, DIFFICULTY_1);
}

bool ShareData::IsLeftHand() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_LeftHand_1, false);
}

bool ShareData::IsAutoHint() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_AutoHint_1, false);
}

int ShareData::GetGameDifficulty() const {
    return KXPlayerPrefs::GetInt(PrefsKey::GameData_Difficulty, 0);
}

void ShareData::SetGameDifficulty(int difficulty) {
    KXPlayerPrefs::SaveInt(PrefsKey::GameData_Difficulty, difficulty);
}

// ---- board

void ShareData::UpdateStackSpacing() {
    for (Stack* s : stacks)
        if (s) s->UpdateSpacing();
}

void ShareData::SetBottomInset(int inset, bool isLandscape) {
    // A negative inset counts as 0. The order matters: SetSpacingMax reads bottomInset, and the
    // re-spacing then reads the new limits.
    bottomInset = std::max(0, inset);
    for (Stack* s : stacks)
        if (s) s->SetSpacingMax(isLandscape);
    UpdateStackSpacing();
}

std::vector<CardData> ShareData::GetCardDataList() const {
    std::vector<CardData> out;
    out.reserve(cards.size());
    for (const Card* c : cards)
        if (c) out.push_back(c->GetData());
    return out;
}

void ShareData::PlaySound(const char* name) {
    if (sound) sound->Play(name);
}

// ---- moves

void ShareData::MoveToStack(Card* card, Stack* destination, bool anim, float duration) {
    MoveToStack(std::vector<Card*>{card}, std::vector<Stack*>{destination}, 0, anim, duration);
}

void ShareData::MoveToStack(Card* card, Stack* destination, int option, bool anim, float duration) {
    MoveToStack(std::vector<Card*>{card}, std::vector<Stack*>{destination}, option, anim, duration);
}

void ShareData::MoveToStack(const std::vector<Card*>& list, Stack* destination, bool anim,
                            float duration) {
    MoveToStack(list, std::vector<Stack*>(list.size(), destination), 0, anim, duration);
}

void ShareData::MoveToStack(const std::vector<Card*>& list, Stack* destination, int option,
                            bool anim, float duration) {
    MoveToStack(list, std::vector<Stack*>(list.size(), destination), option, anim, duration);
}

void ShareData::MoveToStack(const std::vector<Card*>& list, const std::vector<Stack*>& destinations,
                            int option, bool anim, float duration) {
    // Cards and destinations are paired by index, so lists of different lengths are refused before
    // anything is recorded or changed.
    if (list.size() != destinations.size()) {
        KXLog::Error("MoveToStack: {} cards but {} destinations; nothing moved", list.size(),
                     destinations.size());
        return;
    }
    // An animated move raises this flag until the completion clears it.
    if (currentGame) currentGame->SetMovingCard(anim);

    // Recorded and scored before any card leaves, so the cards' stacks are the origins.
    if (option == 0) {
        if (recordList) recordList->Add(list);
        if (gameScore) gameScore->Move(list, destinations);
    } else if (option == OPTION_REVERSED_RECORD) {
        // The record receives the cards in reverse order, while the score still sees them in the
        // order of the move.
        if (recordList) recordList->Add(std::vector<Card*>(list.rbegin(), list.rend()));
        if (gameScore) gameScore->Move(list, destinations);
    } else if (option == OPTION_UNDO) {
        // An undo is scored as such and adds no record. OPTION_MAGIC below is scored like a normal
        // move but not recorded here, and OPTION_NO_RECORD reaches neither service.
        if (gameScore) gameScore->Undo(list, destinations);
    } else if (option == OPTION_MAGIC) {
        if (gameScore) gameScore->Move(list, destinations);
    }

    auto completion = [this, option] {
        // With OPTION_NO_RECORD the caller has to re-space the stacks itself if it needs that.
        if (option != OPTION_NO_RECORD) UpdateStackSpacing();
        // Just a normal move outside auto play is announced; undo, magic and the other options
        // stay silent.
        if (option == 0 && currentGame && !currentGame->IsAutoPlay() && EventManager::Instance())
            EventManager::Instance()->PostMessage(MsgType::Game_Card_Move);
        if (currentGame) currentGame->SetMovingCard(false);
    };

    // The completion rides on the last card that really travels; when every card already lies
    // on its destination nothing travels and it runs at once.
    int last = -1;
    // If the third of three cards already lies on its destination, last is 1 and the second card
    // carries the completion.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->stack != destinations[i]) last = static_cast<int>(i);

    for (size_t i = 0; i < list.size(); ++i) {
        Card* card = list[i];
        Stack* dest = destinations[i];
        if (card->stack == dest) continue;
        // The card must leave its old list first, because adding it overwrites card->stack, the
        // link to the origin.
        card->RemoveFromCurrentStack();
        if (!anim) {
            dest->AddCard(card);
            continue;
        }
        // Bringing the destination to the front draws arriving cards over the other stacks; waste
        // slots keep their sibling order.
        if (!klondike::IsWaste(dest->id)) dest->node()->SetAsLastSibling();
        if (static_cast<int>(i) == last) dest->AddCardWithAnim(card, completion, duration);
        else dest->AddCardWithAnim(card, nullptr, duration);
    }
    // An unanimated move or an empty list also completes here, before the call returns. In the
    // remaining case the last travelling card carries the completion, so it is not started twice.
    if (!anim || last < 0) completion();
}
