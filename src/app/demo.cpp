/*
 * Plays whole games through the table's own pointer input and ends the program with a verdict. One
 * routine on a component of the scene node asks for a deal, has the solver plan it from the board
 * as it stands, then plays the plan move by move, waiting for the table to settle in between. The
 * first game also takes in a hint, an undo, a pause and a magic wand earned by a rewarded video,
 * and the wand forces a new plan. Every failure ends in Finish, which stores the status and asks
 * the engine to quit.
 */
#include "app/demo.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "ads/ad_overlay.h"
#include "ads/ad_sdk.h"
#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "play/game_logic.h"
#include "play/pointer_moves.h"
#include "play/solver_bridge.h"
#include "player/player_manager.h"
#include "solver/solver.h"
#include "table/share_data.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_manager.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_watch_video_get_gift.h"

namespace app {

namespace {

// The longest wait for a deal, and for the win screen's button.
constexpr double kSettleSeconds = PointerMoves::kSettleSeconds;
constexpr double kWinScreenSeconds = 10.0;
// Granted in full to each plan, so a game that is planned anew can spend it several times.
constexpr double kSolveSeconds = 60.0;
// Deals tried for one game before the session gives up.
constexpr int kDealAttempts = 3;
// The longest real wait for a rewarded video to load, to show and to pay its reward.
constexpr double kVideoSeconds = 30.0;

// All waiting is done with co_await inside routines, so the engine goes on stepping frames while
// the session is held up.
class DemoDriver : public engine::Component {
public:
    TableScene scene;
    int games = 1;
    int* exitStatus = nullptr;

    void Start() override {
        moves_ = std::make_unique<PointerMoves>(*scene.board);
        engine::StartRoutine(Session(), node());
    }

private:
    ShareData& Board() const { return *scene.board; }
    // Engine time: a headless run advances it by frame steps, not by the real clock. Waits for the
    // ad network therefore go through WaitReal.
    double Now() const { return engine::Current().GetTime().unscaledTime; }
    engine::Routine Settle() { return moves_->Settle(); }
    engine::Routine Tap(engine::Vec2 p) { return moves_->Tap(p); }
    engine::Routine Play(std::string move, bool* ok) { return moves_->Play(std::move(move), ok); }

    // Closes the dialogs over the table (the first-open guide, the start box).
    void CloseViews() {
        if (!scene.ui) return;
        // Bounded to eight rounds, so a view that keeps reporting a close cannot hold the frame
        // for ever.
        for (int i = 0; i < 8 && scene.ui->CloseTop(); ++i) {}
        scene.ui->Close<UIStartGameBox>();
    }

    bool Won() const { return Board().gameLogic && Board().gameLogic->IsWin(); }
    // A missing manager or logic counts as not in play, so waiting on this simply runs to its time
    // limit.
    bool InPlay() const {
        const GameLogic* logic = scene.manager ? scene.manager->Logic() : nullptr;
        return logic && !logic->IsWin() && logic->GetGameState() == GameState::Playing;
    }
    engine::Routine WaitForDeal() {
        const double end = Now() + kSettleSeconds;
        // The request just posted gets a frame to take effect first; a game still in play would
        // otherwise pass at once for the new deal. Running out of time is not reported here, so
        // Session asks InPlay again.
        co_await engine::NextFrame();
        while (!InPlay() && Now() < end) co_await engine::NextFrame();
    }

    // Quit only asks the frame loop to end, so a caller in the middle of the session must
    // co_return after this.
    void Finish(int status, const std::string& why) {
        if (status != 0) KXLog::Error("demo: {}", why);
        else KXLog::Info("demo: {}", why);
        if (exitStatus) *exitStatus = status;
        engine::Current().Quit();
    }

    engine::Routine Session() {
        co_await engine::WaitUntil([this] { return !scene.loading || !scene.loading->IsShow(); });
        co_await Settle();
        CloseViews();
        EventManager* bus = EventManager::Instance();
        for (int game = 0; game < games; ++game) {
            if (game == 0) {
                bus->PostMessageData(MsgType::UI_Menu_DailyGame, engine::Now().Local());
            } else if (!newGamePressed_) {
                // Skipped when the win screen's button was tapped, since that tap has already
                // asked for the next game.
                bus->PostMessage(MsgType::UI_Menu_NewGame);
            }
            co_await WaitForDeal();
            // The flag says only that the button was tapped, not that a deal followed: if none
            // came, the menu is asked once.
            if (!InPlay() && newGamePressed_) {
                bus->PostMessage(MsgType::UI_Menu_NewGame);
                co_await WaitForDeal();
            }
            if (!InPlay()) {
                Finish(1, "game " + std::to_string(game + 1) + " was never dealt");
                co_return;
            }
            co_await Settle();
            CloseViews();
            co_await Settle();
            // The magic wand moves a card of its own choice: the rest is planned anew. A
            // shuffled deal the solver cannot finish gives way to a winnable one.
            int played = 0;
            int attempts = 0;
            while (!Won()) {
                // Solve is a plain call, not awaited: no frame runs until it returns.
                solver::Budget budget;
                budget.maxSeconds = kSolveSeconds;
                const solver::SolveResult solved =
                    solver::Solve(solverbridge::ToPosition(Board()), budget);
                if (solved.outcome != solver::Outcome::kSolved) {
                    // With a limit of 3, failures one to three each ask for a winnable deal and
                    // the fourth ends the session. The count covers the whole game, including
                    // plans made after the wand.
                    if (++attempts > kDealAttempts) {
                        Finish(1, "game " + std::to_string(game + 1) +
                                      " cannot be solved: " + solver::OutcomeName(solved.outcome));
                        co_return;
                    }
                    KXLog::Info("demo: the solver cannot finish this deal ({}); a winnable one",
                                solver::OutcomeName(solved.outcome));
                    bus->PostMessage(MsgType::UI_Menu_NewWinableGame);
                    co_await WaitForDeal();
                    co_await Settle();
                    continue;
                }
                const bool scripted = game == 0;
                bool replan = false;
                for (const std::string& move : solved.moves) {
                    // The flags outlive the plan, so planning anew after the wand does not repeat
                    // a step.
                    if (scripted && !hinted_) {
                        hinted_ = true;
                        bus->PostMessage(MsgType::UI_Menu_Hit);
                        co_await Settle();
                    }
                    bool ok = false;
                    co_await Play(move, &ok);
                    // The undo takes the table back to the position this move was planned for, so
                    // the same move is valid again. `ok` then holds the result of the second try,
                    // which the check below judges, and the move counts once in `played`.
                    if (ok && scripted && !undone_) {
                        undone_ = true;
                        bus->PostMessage(MsgType::UI_Menu_Undo);
                        co_await Settle();
                        co_await Play(move, &ok);
                    }
                    if (!ok) {
                        Finish(1, "game " + std::to_string(game + 1) + ": move " + move +
                                      " did not land");
                        co_return;
                    }
                    ++played;
                    // The paused and the resumed state each last a frame, so that both are really
                    // stepped through.
                    if (scripted && !paused_ && played >= 2) {
                        paused_ = true;
                        engine::Current().SetPaused(true);
                        co_await engine::NextFrame();
                        engine::Current().SetPaused(false);
                        co_await engine::NextFrame();
                    }
                    // Traced: move 1 is played, undone and replayed (played = 1), the pause
                    // follows move 2, and the wand follows move 3. The remaining moves of the plan
                    // no longer fit the table and are dropped.
                    if (scripted && !wanded_ && played >= 3) {
                        wanded_ = true;
                        bool bought = false;
                        co_await BuyWandByVideo(&bought);
                        if (!bought) {
                            Finish(1, "no magic wand could be bought with a rewarded video");
                            co_return;
                        }
                        bus->PostMessage(MsgType::UI_MagicWand_Use);
                        co_await Settle();
                        replan = true;
                        break;
                    }
                }
                // The break above leaves only the list of moves. With `replan` set the outer loop
                // solves the changed board; without it the plan has been played out and Won
                // decides below.
                if (!replan) break;
            }
            co_await Settle();
            if (!Won()) {
                Finish(1, "game " + std::to_string(game + 1) + " is not won after its moves");
                co_return;
            }
            KXLog::Info("demo: game {} of {} won in {} moves", game + 1, games, played);
            // Cleared before LeaveWinScreen, which sets it again only if it taps the button.
            newGamePressed_ = false;
            if (game + 1 < games) co_await LeaveWinScreen();
        }
        co_await engine::Wait(1.0);
        Finish(0, "all games won");
    }

    // Waits, in real time, until `done` holds: the ad network answers on its own threads.
    engine::Routine WaitReal(std::function<bool()> done, double seconds) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(seconds));
        while (!done() && std::chrono::steady_clock::now() < end) {
            // Headless frames are not paced, so without this short sleep the wait would spin at
            // full speed.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            co_await engine::NextFrame();
        }
    }

    template <class View>
    View* OpenView(const char* asset) const {
        // Looks the view up by its asset key, and answers null when it was never made, is closed
        // or is of another class.
        if (!scene.ui) return nullptr;
        auto it = scene.ui->viewDict.find(std::string("Prefabs/") + asset);
        if (it == scene.ui->viewDict.end() || !it->second->IsActive()) return nullptr;
        return dynamic_cast<View*>(it->second);
    }

    // The player's wands are given away, then the wand button (none left) offers a rewarded
    // video; it is watched to its end in the ad overlay and closed by its button, and the wand
    // it earned is taken from the gift pop-up.
    engine::Routine BuyWandByVideo(bool* bought) {
        *bought = false;
        PlayerManager* player = PlayerManager::Instance();
        KX::AdOverlay* overlay =
            engine::Current().Root()->GetComponentInChildren<KX::AdOverlay>(true);
        if (!player || !overlay) co_return;
        // The argument is a change, not a total: with 3 wands, -3 leaves 0. Starting from none,
        // any wand counted later must come from the video.
        player->SetMagicWandCount(-player->MagicWandCount);
        co_await WaitReal(
            [] { return KX::AdSdk::Exists() && KX::AdSdk::Instance()->IsVideoReady(); },
            kVideoSeconds);
        // WaitReal ends the same way on success and on timeout, so the condition is asked again.
        if (!KX::AdSdk::Exists() || !KX::AdSdk::Instance()->IsVideoReady()) {
            KXLog::Error("demo: no rewarded video was loaded");
            co_return;
        }
        EventManager::Instance()->PostMessage(MsgType::UI_MagicWand_Use);
        co_await WaitReal(
            [this] { return OpenView<UIWatchVideoGetGift>(UIWatchVideoGetGift::kGiftAsset); },
            kSettleSeconds);
        auto* offer = OpenView<UIWatchVideoGetGift>(UIWatchVideoGetGift::kGiftAsset);
        if (!offer || !offer->okButton) co_return;
        co_await engine::Wait(1.0);  // the offer's opening animation
        co_await Tap(offer->okButton->node()->WorldRect().center());
        co_await WaitReal([overlay] { return overlay->IsShowing(); }, kVideoSeconds);
        if (!overlay->IsShowing()) co_return;
        // Watched to its end: the countdown runs out before the close button is pressed.
        while (overlay->IsShowing() && overlay->RemainingSeconds() > 0)
            co_await engine::NextFrame();
        co_await engine::Wait(0.5);
        if (engine::Node* close =
                overlay->FullScreen() ? overlay->FullScreen()->Find("CloseButton") : nullptr)
            co_await Tap(close->WorldRect().center());
        // The reward may arrive after the ad has closed, so the count is polled in real time.
        co_await WaitReal([player] { return player->MagicWandCount > 0; }, kVideoSeconds);
        co_await engine::Wait(1.0);
        if (auto* gift = OpenView<UIGetMagicWand>(UIGetMagicWand::kMagicWandAsset))
            if (gift->okButton) co_await Tap(gift->okButton->node()->WorldRect().center());
        co_await Settle();
        *bought = player->MagicWandCount > 0;
        KXLog::Info("demo: {} magic wand bought with a rewarded video", player->MagicWandCount);
    }

    // Presses the win screen's new-game button once it is there (a daily win's screen leads
    // to the calendar instead: the next game is then asked for from the menu).
    engine::Routine LeaveWinScreen() {
        const double end = Now() + kWinScreenSeconds;
        UIGameComplete* view = nullptr;
        while (Now() < end) {
            view = scene.ui ? scene.ui->GetUIView<UIGameComplete>() : nullptr;
            if (view && view->IsActive() && view->newGameButton &&
                view->newGameButton->node()->activeInHierarchy())
                break;
            co_await engine::NextFrame();
        }
        co_await engine::Wait(3.0);  // the win animation ends before the button answers
        // Asked again because the loop may have run out of time, and the view may have closed
        // during the wait.
        if (view && view->IsActive() && view->newGameButton &&
            view->newGameButton->node()->activeInHierarchy()) {
            co_await Tap(view->newGameButton->node()->WorldRect().center());
            newGamePressed_ = true;
        }
        CloseViews();
        co_await Settle();
    }

    // Made in Start rather than on construction, because it needs the board that StartDemo hands
    // over.
    std::unique_ptr<PointerMoves> moves_;
    bool newGamePressed_ = false;
    // The scripted steps of the first game, each done once.
    bool hinted_ = false, undone_ = false, paused_ = false, wanded_ = false;
};

}  // namespace

// The scene needs a node and a board. `exitStatus` may be null; otherwise it must stay valid until
// the session finishes, as it is written only then.
void StartDemo(const TableScene& scene, int games, int* exitStatus) {
    auto* driver = scene.sceneNode->AddComponent<DemoDriver>();
    driver->scene = scene;
    driver->games = games;
    driver->exitStatus = exitStatus;
}

}  // namespace app
