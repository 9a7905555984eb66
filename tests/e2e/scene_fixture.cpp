/*
 * Turns solver moves into queued pointer events and engine frames, then reads the resulting cards
 * back from the shared board. The constructor hands the store and resources to the engine before
 * the scene is built. PlayMove takes screen points from the live card nodes, sends a tap or a
 * drag, and relies on Settle to run frames until the cards rest. Since those points are current
 * positions, a move should start from a settled table.
 */
#include "scene_fixture.h"

#include <algorithm>
#include <random>

#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "table/card_game.h"
#include "table/share_data.h"

SceneRun::SceneRun(const std::filesystem::path& store, IDealSource* deals, int width, int height,
                   bool loadingScreen, engine::Resources* resources, const SceneExtras& extras) {
    prefs_ = std::make_unique<engine::Preferences>(store);
    headless_ = std::make_unique<engine::HeadlessEngine>(width, height);
    (*headless_)->preferences = prefs_.get();
    (*headless_)->resources = resources;
    TableSceneOptions options;
    options.withLoadingScreen = loadingScreen;
    options.dealSource = deals;
    if (extras.before) extras.before(options);
    scene_ = BuildTableScene(options);
    if (extras.after) extras.after(scene_);
}

SceneRun::~SceneRun() {
    // The engine keeps a raw pointer to the store, so it must go first.
    headless_.reset();
    prefs_.reset();
}

// Time is the engine's own clock, and the deadline is fixed before the first frames run. Returns
// false if something is still moving when it passes.
bool SceneRun::Settle(double seconds) {
    const double end = headless_->clock().Seconds() + seconds;
    // Queued input needs frames to take effect; checking at once could find the table idle before
    // the move has begun.
    headless_->Run(2);
    while (headless_->clock().Seconds() < end) {
        const ShareData& board = Board();
        bool busy = board.currentGame &&
                    (board.currentGame->IsAutoPlay() || board.currentGame->IsMovingCard());
        for (const Card* c : board.cards) busy = busy || (c && !c->IsIdel());
        if (!busy) {
            headless_->Run(2);
            return true;
        }
        headless_->Run(1);
    }
    return false;
}

BoardSnapshot SceneRun::Snapshot() const {
    BoardSnapshot b;
    for (const Stack* s : Board().stacks) {
        b.ids.push_back(s->GetSaveData());
        std::vector<bool> up;
        for (const Card* c : s->cardList) up.push_back(c->isUp);
        b.up.push_back(up);
    }
    return b;
}

solver::Position SceneRun::SolverPosition() const {
    solver::Position p;
    const std::vector<Stack*>& stacks = Board().stacks;
    for (size_t s = 0; s < stacks.size(); ++s)
        for (const Card* c : stacks[s]->cardList)
            p.stacks[s].push_back({static_cast<solver::Card>(c->Id()), c->isUp});
    // Any stored value other than 3 counts as draw one.
    p.draw = KXPlayerPrefs::GetInt(PrefsKey::GameData_Difficulty, 1) == 3 ? 3 : 1;
    return p;
}

engine::Vec2 SceneRun::CardPoint(const Card* card) const {
    // The strip of the card that the cards above it leave visible: its top edge.
    const engine::Rect r = card->node()->WorldRect();
    if (card->IsTopCard()) return r.center();
    // Y grows upwards here, so this is 4 units below the top edge.
    return {r.center().x, r.yMax() - 4.0f};
}

engine::Vec2 SceneRun::StackPoint(const Stack* stack) const {
    if (const Card* top = stack->GetTopCard()) return top->node()->WorldRect().center();
    return stack->node()->WorldRect().center();
}

void SceneRun::Tap(engine::Vec2 p) {
    headless_.get()->Tap(p);
    headless_->Run(1);
}

void SceneRun::Drag(engine::Vec2 from, engine::Vec2 to) {
    engine::Input& in = (*headless_)->GetInput();
    in.QueuePointerDown(from);
    headless_->Run(1);
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        in.QueuePointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        headless_->Run(1);
    }
    in.QueuePointerUp(to);
    headless_->Run(1);
}

void SceneRun::DragCardTo(const Card* card, const Stack* target) {
    const engine::Vec2 press = CardPoint(card);
    const engine::Vec2 centre = card->node()->WorldRect().center();
    engine::Vec2 goal = target->node()->WorldRect().center();
    if (const Card* top = target->GetTopCard()) goal = top->node()->WorldRect().center();
    // Shifts the release by the grab offset: with the centre at (100,200), a press at (100,246)
    // and a goal of (300,500), the pointer lets go at (300,546).
    Drag(press, {press.x + goal.x - centre.x, press.y + goal.y - centre.y});
}

std::string SceneRun::PlayMove(const std::string& move) {
    const std::vector<Stack*>& stacks = Board().stacks;
    // The number after "M:" is not read; the tap always goes to stack 14.
    if (move.rfind("M:", 0) == 0) {
        Tap(StackPoint(stacks[14]));
    } else {
        int from = -1, index = -1, to = -1;
        if (std::sscanf(move.c_str(), "T:%d-%d-%d", &from, &index, &to) != 3)
            return "unreadable move " + move;
        const Stack* s = stacks[from];
        if (index < 0 || index >= s->GetSize()) return move + ": no such card on the live table";
        const Card* card = s->GetCard(index);
        const size_t before = stacks[to]->cardList.size();
        DragCardTo(card, stacks[to]);
        if (!Settle()) return move + ": animations never ended";
        // The target must also have grown, so a card that merely returned to its own stack is
        // reported as a failure.
        if (card->stack != stacks[to] || stacks[to]->cardList.size() <= before)
            return move + ": " + card->ToString() + " did not land on stack " + std::to_string(to) +
                   " (it lies on " + std::to_string(card->GetStackId()) + ")";
        return {};
    }
    if (!Settle()) return move + ": animations never ended";
    return {};
}

// A seed repeats its order within one standard library; std::shuffle may differ between
// implementations.
std::vector<int> SeededOrder(unsigned seed) {
    std::vector<int> order(52);
    for (int i = 0; i < 52; ++i) order[i] = i;
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    return order;
}
