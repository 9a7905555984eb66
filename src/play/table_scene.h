#pragma once
// Building the table scene: the game canvas with the card table, its containers and the touch
// mask, the table controller and the orchestrator, the interface canvas and the loading cover.
// The app's main builds it once after the engine and its platform services exist; tests build
// it headless.

#include <functional>
#include <memory>

#include "engine/node.h"
#include "play/game_manager.h"
#include "table/game_controller.h"
#include "ui/ui_rate.h"

class UIManager;
class UILoadingScene;
class SolverAtTable;
class KeyboardPlay;
class TableDemo;
class ShareData;
class IDealSource;
class IWinningDealRule;
class IGameAnalytics;
class IAnalyticsEvents;
class IRemoteConfig;

namespace engine {
class Canvas;
}

// What the table asks of the ad layer, which sits above it; the app fills it in. Unset parts
// answer as without an ad library: no rewarded video is ready, and the rating state is the
// stored record itself.
struct TableAdHooks {
    std::function<bool()> isRewardedVideoReady;
    // Shows a rewarded video; `done` gets whether it was watched to its end (once).
    std::function<void(std::function<void(bool finished)> done)> showRewardedVideo;
    // The rating state's owner and the configuration's texts ("rate_switch").
    UIRateHooks rateHooks;
    // The sound setting changed: the ad networks apply the mute state.
    std::function<void()> muteAdSound;
    // The paced interstitial the options and theme screens ask for when they have closed, and
    // the remote numbers of openings that make one request (0 or less: never).
    std::function<void()> requestInterstitial;
    std::function<int()> showIntiAfterOption;
    std::function<int()> showIntiAfterTheme;
    // The self-promotion gift icons of the options dialog and of the win screen.
    std::function<void()> showGiftIcon;
    std::function<void()> showGameCompleteGiftIcon;
    // Closes an open self-promotion view; true when one closed (the back key asks it first).
    std::function<bool()> closeSelfAdDialog;
    // The more-games panel's store and the opener of its links.
    UIStorePlatform storePlatform = UIStorePlatform::Other;
    std::function<void(const std::string& url)> openUrl;
};

struct TableSceneOptions {
    // Builds the view framework's canvas and wires the hooks that open screens through it.
    bool withInterface = true;
    // Shows the loading cover and starts the game when it finishes; otherwise the game starts
    // in the scene's first frame.
    bool withLoadingScreen = true;
    // Where deals come from (not owned); a random deal without one.
    IDealSource* dealSource = nullptr;
    IWinningDealRule* winningDealRule = nullptr;
    // The options dialog's notifications switch, called after the setting has been stored.
    std::function<void(bool on)> enableNotifications;
    TableAdHooks ads;
    // Game analytics for the orchestrator, the game logic and the screens' reports, and the
    // plain events of the settings (neither owned; null reports nothing).
    IGameAnalytics* analytics = nullptr;
    IAnalyticsEvents* analyticsEvents = nullptr;
    // The ad library's configuration (not owned): the rating switch, the interstitial spacing
    // of player data and the automatic-backdrop default take its values once it is ready.
    IRemoteConfig* remoteConfig = nullptr;
    // Starts the ad library: run by the loading cover at its step, or one frame after the
    // table started when there is no cover.
    std::function<void()> initSdk;
    // The game's interstitial gate, asked by the start box, the daily calendar and the game
    // complete screen before a new game: true when an interstitial shows and will run
    // `afterClose` when it closes; false and the caller goes on at once.
    std::function<bool(std::function<void()> afterClose)> showInterstitial;
};

struct TableScene {
    // The board of this table (owned by the controller).
    ShareData* board = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::Node* sceneNode = nullptr;
    GameController* controller = nullptr;
    GameManager* manager = nullptr;
    engine::Node* touchMask = nullptr;
    UIManager* ui = nullptr;
    UILoadingScene* loading = nullptr;
    // The solver's help: the winnable mark, back to the last winnable position, solver hints.
    SolverAtTable* solverHelp = nullptr;
    KeyboardPlay* keys = nullptr;
    TableDemo* demo = nullptr;
};

// Builds the scene on the current engine. The orchestrator's start-up runs in the next frame.
TableScene BuildTableScene(const TableSceneOptions& options = {});

// A component that takes every pointer event of its node and does nothing with it: the touch
// mask that blocks the table while the shuffle runs or a deal is in flight.
class TouchSwallow : public engine::Component,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
public:
    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerUp(engine::PointerEventData&) override {}
    void OnBeginDrag(engine::PointerEventData&) override {}
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData&) override {}
};

// The keys that post menu messages, for the README and the help text.
struct ShortcutInfo {
    const char* key;
    const char* action;
};
inline constexpr ShortcutInfo kShortcuts[] = {
    {"N", "new game"},
    {"R", "replay the deal"},
    {"Ctrl+Z", "undo"},
    {"H", "hint"},
    {"A", "auto-complete (while offered)"},
    {"W", "magic wand"},
    {"S", "shuffle"},
    {"B", "back to the last winnable position (also a long press on Undo)"},
    {"D", "demo: the deal played by itself"},
    {"Escape", "back / quit dialog"},
};
