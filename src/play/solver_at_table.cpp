/*
 * Follows the game position by position and uses a solver's verdicts for a mark, hints and a walk
 * back. Update attaches the hooks still wanting, then passes a game in play to Observe, which
 * files the position in the trail and hands changed ones to the watch. The mark, the hint and the
 * walk back then read verdicts from that watch. The walk runs as a routine that depends on the
 * trail index matching the number of undo records. Hooks reach the component through an expiring
 * handle.
 */
#include "play/solver_at_table.h"

#include "engine/engine.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "play/game_manager.h"
#include "play/solver_bridge.h"
#include "player/setting_manager.h"
#include "table/card_game.h"
#include "table/game_controller.h"
#include "table/share_data.h"
#include "ui/ui_long_press.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_top.h"
#include "ui/ui_win_mark.h"

void SolverAtTable::Start() {
    watch_ = std::make_unique<WinWatch>(
        [](std::function<void()> fn) {
            // With no engine current there is no queue to post to, so the watch's callback is
            // dropped.
            if (engine::HasCurrent()) engine::Current().Post(std::move(fn));
        },
        budget);
    if (EventManager* bus = EventManager::Instance()) {
        listener_ =
            bus->AddListener(kBackToWinnableMessage, [this](const Message&) { BackToWinnable(); });
        listening_ = true;
    }
}

// The shared pointer is made on first use and owned here alone. Hooks keep the weak one, so lock()
// yields null once OnDestroy has reset it.
std::weak_ptr<SolverAtTable*> SolverAtTable::Self() {
    if (!self_) self_ = std::make_shared<SolverAtTable*>(this);
    return self_;
}

SolverAtTable::~SolverAtTable() { OnDestroy(); }

// The destructor calls this again, so every step must bear repeating: the flag prevents a second
// removal of the listener, and resetting an empty pointer does nothing.
void SolverAtTable::OnDestroy() {
    if (listening_ && EventManager::Exists())
        EventManager::Instance()->RemoveListener(kBackToWinnableMessage,
                                                 static_cast<EventManager::ListenerId>(listener_));
    listening_ = false;
    // The hint, the mark and the long press may outlive this component: their calls find it gone.
    self_.reset();
    hintHooked_ = false;
    watch_.reset();
}

bool SolverAtTable::IndicatorOn() const { return !settings || settings->IsWinIndicator(); }

bool SolverAtTable::SolverHintsOn() const { return settings && settings->IsSolverHint(); }

bool SolverAtTable::InPlay() const {
    if (!manager || !manager->Records()) return false;
    const GameLogic* logic = manager->Logic();
    if (!logic || !logic->IsGamePlayStete() || logic->IsWin()) return false;
    // The deal flies its cards out one by one (the game plays by itself meanwhile): only its end
    // is a position of the game.
    const CardGame* game = manager->Board().currentGame;
    if (!game) return false;
    // The step count limits this to the opening deal. At step 0 a flying card means no position
    // yet; from step 1 on, cards in motion no longer take the game out of play.
    return !(logic->GetGameState() == GameState::Started &&
             (game->IsMovingCard() || game->IsAutoPlay()) && manager->Score().GetStep() == 0);
}

// Each hook has its own mark of success, so parts of the interface that appear later are attached
// on a later call without attaching the others twice.
void SolverAtTable::AttachInterface() {
    if (!hintHooked_ && manager && manager->gameController) {
        if (Hint* hint = manager->gameController->UserHintService()) {
            hint->suggest = [self = Self()]() -> std::optional<SuggestedHint> {
                const auto alive = self.lock();
                return alive ? (*alive)->SolverHint() : std::nullopt;
            };
            hintHooked_ = true;
        }
    }
    if (!ui) return;
    if (!mark_) {
        if (UITop* top = ui->GetUIView<UITop>()) {
            mark_ = UIWinMark::Create(top, [self = Self()] {
                const auto alive = self.lock();
                return alive ? (*alive)->MarkState() : UIWinMark::State::kNothing;
            });
        }
    }
    if (!longPressAttached_) {
        const UIMenu* menu = ui->GetUIView<UIMenu>();
        if (menu && menu->menuButtons && menu->menuButtons->undoButton) {
            ui::LongPress::Attach(menu->menuButtons->undoButton, [self = Self()] {
                if (const auto alive = self.lock()) (*alive)->BackToWinnable();
            });
            longPressAttached_ = true;
        }
    }
}

void SolverAtTable::Update(float) {
    if (!watch_) return;
    if (!hintHooked_ || (ui && (!mark_ || !longPressAttached_))) AttachInterface();
    if (!InPlay()) {
        if (watching_) watch_->Stop();
        watching_ = false;
        // The trail outlives a pause in watching while the game is still in its play state, and is
        // dropped only when that state or the game is gone.
        if (!manager || !manager->Logic() || !manager->Logic()->IsGamePlayStete()) trail_.clear();
        return;
    }
    Observe();
}

void SolverAtTable::Observe() {
    const solver::Position position = solverbridge::ToPosition(manager->Board());
    const std::uint64_t hash = PositionHash(position);
    // The trail follows the undo list: a shorter list took records back (or started over).
    const size_t records = manager->Records()->Count();
    // Slot n holds the position after n records, slot 0 the one before any. With 5 records there
    // are 6 slots; undoing to 3 leaves 4, and the later positions are gone. Slots skipped while
    // growing stay empty, so readers must test them.
    if (trail_.size() != records + 1) trail_.resize(records + 1);
    // While nothing is watched every call counts as changed, so switching the mark or the hints on
    // submits the current position even if no card has moved.
    const bool changed = !watching_ || hash != shownHash_;
    if (changed) trail_[records] = position;
    // Only the player's wish for the mark or the solver's hints makes the worker run; the
    // trail is kept either way.
    if (!IndicatorOn() && !SolverHintsOn()) {
        if (watching_) watch_->Stop();
        watching_ = false;
        return;
    }
    if (changed) {
        shownHash_ = hash;
        watching_ = true;
        askedBackground_ = false;
        watch_->Watch(position);
    }
    // Once the position shown is answered, the earlier ones without a verdict are solved too.
    if (!askedBackground_ && watch_->Current() != WinVerdict::kUnknown) {
        // Set before collecting, so the earlier positions are gathered once per watched position
        // and not on every frame.
        askedBackground_ = true;
        std::vector<solver::Position> unknown;
        // The window includes the current position, which the loop leaves out: with 50 slots,
        // first is 10 and slots 10 to 48 are looked at.
        const size_t first =
            trail_.size() > kBackgroundTrail ? trail_.size() - kBackgroundTrail : 0;
        for (size_t i = first; i + 1 < trail_.size(); ++i)
            if (trail_[i] && watch_->VerdictOf(*trail_[i]) == WinVerdict::kUnknown)
                unknown.push_back(*trail_[i]);
        if (!unknown.empty()) watch_->Background(std::move(unknown));
    }
}

WinVerdict SolverAtTable::Shown() const {
    if (!watch_ || !watching_ || !IndicatorOn() || !InPlay()) return WinVerdict::kUnknown;
    const WinVerdict v = watch_->Current();
    return v == WinVerdict::kWinnable || v == WinVerdict::kLost ? v : WinVerdict::kUnknown;
}

UIWinMark::State SolverAtTable::MarkState() const {
    switch (Shown()) {
        case WinVerdict::kWinnable: return UIWinMark::State::kCanWin;
        case WinVerdict::kLost: return UIWinMark::State::kCannotWin;
        default: return UIWinMark::State::kNothing;
    }
}

std::optional<SuggestedHint> SolverAtTable::SolverHint() const {
    if (!watch_ || !SolverHintsOn() || !InPlay()) return std::nullopt;
    const ShareData& board = manager->Board();
    // Converted afresh from the board, so the move asked for belongs to the cards as they lie now,
    // not to the position last observed.
    const solver::Position position = solverbridge::ToPosition(board);
    const std::optional<std::string> move = watch_->NextWinningMove(position);
    if (!move) return std::nullopt;
    const std::optional<solverbridge::TableMove> m =
        solverbridge::ToTableMove(board, position, *move);
    if (!m) return std::nullopt;
    // A stock tap moves no chosen card, so the suggestion carries a null card and the stock
    // itself.
    if (m->stockTap) return SuggestedHint{nullptr, m->source};
    return SuggestedHint{m->card, m->destination};
}

bool SolverAtTable::BackToWinnable() {
    auto say = [this](const char* key) {
        if (toast) toast(key);
        else if (manager->hooks.showToast)
            manager->hooks.showToast(manager->hooks.localize ? manager->hooks.localize(key) : key);
        else KXLog::Info("Toast: {}", key);
    };
    // InPlay comes before the manager is used, since it is what rules out a null one; the toast
    // helper relies on this too.
    if (goingBack_ || !watch_ || !InPlay() || manager->IsBusyOrOver()) return false;
    // Brings the trail up to date first, so its last slot is the current position and the
    // subtraction below cannot wrap.
    Observe();
    const size_t current = trail_.size() - 1;
    if (watch_->Current() == WinVerdict::kWinnable) {
        say("win.backHere");
        return false;
    }
    // Runs from the slot before the current one down to 0, passing over empty and undecided slots.
    // With current 7 and the nearest winnable slot 4, three undos are started.
    for (size_t k = current; k-- > 0;) {
        if (!trail_[k] || watch_->VerdictOf(*trail_[k]) != WinVerdict::kWinnable) continue;
        goingBack_ = true;
        engine::StartRoutine(UndoSteps(static_cast<int>(current - k)), node());
        return true;
    }
    say("win.backNone");
    return false;
}

engine::Routine SolverAtTable::UndoSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
        // Unscaled time keeps the limit in real seconds whatever the game's time scale.
        const double end = engine::Current().GetTime().unscaledTime + kUndoSettleSeconds;
        co_await engine::WaitUntil([this, end] {
            return !manager->IsBusyOrOver() || engine::Current().GetTime().unscaledTime > end;
        });
        // The wait also ends by timeout, so the table is tested again; if it is still busy the
        // walk stops where it is.
        if (manager->IsBusyOrOver() || !manager->Records() || manager->Records()->Count() == 0)
            break;
        const size_t before = manager->Records()->Count();
        manager->HandleEventUndo();
        // An undo that leaves the list no shorter was not carried out, and going on would miscount
        // the steps.
        if (manager->Records()->Count() >= before) break;
        co_await engine::NextFrame();
    }
    // Reached after a full walk and after every break, so a later request is not refused.
    goingBack_ = false;
}
