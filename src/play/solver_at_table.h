#pragma once
// SolverAtTable: the solver's help at the table, over the orchestrator's game.
//
//  - "Can this still be won?": after every change of the position in play it hands the position
//    to a WinWatch (solved on the watch's worker, never on the frame thread), and tells the mark
//    beside the top bar what to show (Shown): can be won, cannot be won, or nothing while it
//    thinks, when undecided, or when the mark is turned off.
//  - Back to the last winnable position (BackToWinnable, the B key and a long press on Undo):
//    undoes one record at a time through the orchestrator's own undo (its animation, its charge)
//    to the latest position of the game's undo trail that was proven winnable.
//  - Solver hints: with that setting on, a requested hint shows the next move of a winning line
//    of the position (SolverHint, installed as the hint's suggestion). The mark's verdict comes
//    before the watch has shortened the line (see WinWatch); a hint asked for in between does not
//    wait: it shows the long line's move, which wins too, and the position after it gets its own
//    short line.
//
// The undo trail: the position after each record of the undo list, by the list's length, seen
// as the game was played (a position reached by undo replaces the later ones). Positions of
// the trail with no verdict yet are solved in the background once the current one is answered.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"
#include "play/win_watch.h"
#include "solver/position.h"
#include "table/hint.h"
#include "ui/ui_win_mark.h"

class GameManager;
class SettingManager;
class UIManager;

class SolverAtTable : public engine::Component {
public:
    // Trail positions handed to the background solve at a time (the newest ones).
    static constexpr size_t kBackgroundTrail = 40;
    // Longest wait for the table to come to rest between two undos of BackToWinnable.
    static constexpr double kUndoSettleSeconds = 5.0;
    // The message the B key and the long press on Undo post.
    static constexpr const char* kBackToWinnableMessage = "UI_Menu_BackToWinnable";

    GameManager* manager = nullptr;
    // Null: the mark is on and the solver's hints off.
    SettingManager* settings = nullptr;
    // The interface: the mark goes under its top bar and the long press onto its Undo button
    // once they exist. Null: neither.
    UIManager* ui = nullptr;
    // A short message over the table, by text key ("win.backNone", "win.backHere"); unset: the
    // orchestrator's toast with the key's text.
    std::function<void(const std::string& key)> toast;
    // The budget of each solve (the watch's default unless changed before Start).
    solver::Budget budget = WinWatch::DefaultBudget();

    ~SolverAtTable() override;
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    // What the mark shows: kWinnable, kLost, or kUnknown for nothing.
    WinVerdict Shown() const;
    // The same as the mark's state.
    UIWinMark::State MarkState() const;
    bool IndicatorOn() const;
    bool SolverHintsOn() const;
    // Starts the walk back; false (after the toast) when no earlier winnable position is known,
    // the position shown is itself winnable, or the table is busy.
    bool BackToWinnable();
    // True while BackToWinnable's undos run.
    bool GoingBack() const { return goingBack_; }
    // The hint's suggestion: the solver's next move when the setting is on and a winning line
    // of the position shown is known.
    std::optional<SuggestedHint> SolverHint() const;

    WinWatch* Watch() const { return watch_.get(); }
    UIWinMark* Mark() const { return mark_; }
    const std::vector<std::optional<solver::Position>>& Trail() const { return trail_; }

private:
    bool InPlay() const;
    // A handle the hooks hold instead of `this`; it expires with the component.
    std::weak_ptr<SolverAtTable*> Self();
    void AttachInterface();
    void Observe();
    engine::Routine UndoSteps(int steps);

    std::unique_ptr<WinWatch> watch_;
    std::shared_ptr<SolverAtTable*> self_;
    UIWinMark* mark_ = nullptr;
    bool longPressAttached_ = false;
    bool hintHooked_ = false;
    std::vector<std::optional<solver::Position>> trail_;
    std::uint64_t shownHash_ = 0;
    bool watching_ = false;
    bool goingBack_ = false;
    bool askedBackground_ = false;
    std::uint64_t listener_ = 0;
    bool listening_ = false;
};
