#pragma once
// The table orchestrator: turns the menu's requests (new game, winnable game, daily game, replay,
// undo, hint, auto-complete, magic wand, shuffle), the events of play and the setting changes
// into game actions; runs the win flow, the statistics of abandoned games, the quit dialog, the
// save on pause and the start-up of the table scene. It also owns the game-play services (score,
// undo list, game logic, saved game) and answers the table controller's ITablePlay questions.
//
// Screens that are not built yet, ads and analytics are reached through GameManagerHooks; each
// hook left empty falls back to a logged no-op, so the table plays without them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/singleton.h"
#include "play/game_logic.h"
#include "play/game_save_data.h"
#include "play/game_score.h"
#include "play/record_list.h"
#include "play/screen_orientation_tools.h"
#include "player/data_game_score.h"
#include "player/data_login_gift.h"
#include "table/game_controller.h"

class UILoadingScene;

struct GameManagerHooks {
    // A short message over the table ("menu.magic_fail", "option.dealTip" texts).
    std::function<void(const std::string& text)> showToast;
    // The quit message box; `confirm` runs when the player confirms.
    std::function<void(const std::string& text, std::function<void()> confirm)> showQuitDialog;
    // A yes/no message box; `yes` runs when the player answers yes. Unset: `yes` runs at once.
    std::function<void(const std::string& text, std::function<void()> yes)> askToConfirm;
    // A message with an OK button (the store's repair or memory-only notice).
    std::function<void(const std::string& text)> showNotice;
    // The game complete screen with the result of the won game.
    std::function<void(const UDGameScore& result)> showGameComplete;
    // The deal-by-number dialog (Ctrl+D).
    std::function<void()> openDealNumber;
    // A text field has the keyboard: no key is a shortcut meanwhile.
    std::function<bool()> isTyping;
    // A screen is open over the table (a dialog, a message box, the start box, the win screen):
    // the keys are that screen's, no key is a shortcut meanwhile (Escape still closes it).
    std::function<bool()> screenOpen;
    // The first-open guide after the first deal.
    std::function<void()> showFirstOpenGuide;
    // The rewarded-video offer for a power-up the player has run out of.
    std::function<void(RewardType type)> openRewardVideo;
    // The magic wand gift dialog after the gift was added.
    std::function<void(const DataGift& gift)> showMagicWandGift;
    // The localized text of a key; the key itself when unset.
    std::function<std::string(const std::string& key)> localize;
    // A random backdrop id other than the current one; empty when there is none.
    std::function<std::string()> randomOtherBackdrop;
    // The card back picture of the chosen card back id.
    std::function<std::shared_ptr<engine::Sprite>()> loadCardBack;
    // The demo at the table: starts it (the D key); stops a running one on a key or a click of
    // the player's, true when it stopped in this frame (its key does nothing else).
    std::function<void()> playDemo;
    std::function<bool()> stopDemoOnInput;
    // Puts back a run the keyboard picked up; true when one was held (the back key then does
    // nothing else).
    std::function<bool()> putBackHeldRun;
    // Closes an open view (the topmost one, or the start box); true when something closed.
    std::function<bool()> closeTopView;
    // Shows the menu and the top bar once the table is set up.
    std::function<void()> showMenuAndTop;
    // Lays the screens out for the new orientation.
    std::function<void(bool landscape)> changeUIOrientation;
    // Analytics funnel and player steps.
    std::function<void(int step)> funnelStep;
    std::function<void(int step)> playerStep;
};

class PlayerManager;
class SettingManager;
class DataLoginGift;
class I18NManager;
class IRemoteConfig;

// The run-long managers the orchestrator works with, made by the scene before it (not owned).
struct GameManagerServices {
    EventManager* events = nullptr;
    PlayerManager* player = nullptr;
    SettingManager* settings = nullptr;
    DataLoginGift* loginGift = nullptr;
    I18NManager* i18n = nullptr;
    // Game analytics; also handed to the game logic. Null reports nothing.
    IGameAnalytics* analytics = nullptr;
    // The ad library's configuration; its values are taken over when it is ready.
    IRemoteConfig* remoteConfig = nullptr;
};

class GameManager : public Singleton<GameManager>, public ITablePlay {
public:
    // Wiggle of the shuffle power-up.
    static constexpr int kWiggleMaxCards = 10;
    static constexpr float kWiggleOffset = 30.0f;
    static constexpr float kWiggleHalfSeconds = 0.2f;
    static constexpr float kWiggleInterval = 0.1f;
    static constexpr float kWiggleEndWait = 0.5f;
    static constexpr int kTargetFrameRate = 60;

    // The orchestrator of the table on `board` (owned by the table controller), working with the
    // scene's managers; one left null is simply not used.
    explicit GameManager(ShareData& board, GameManagerServices services = {});
    ~GameManager() override;

    ShareData& Board() const { return board_; }

    // ---- scene references (set by the scene before the first frame)
    GameController* gameController = nullptr;
    engine::Node* touchMaskGo = nullptr;
    UILoadingScene* uiLoadingScene = nullptr;
    // The canvases whose reference resolution follows the orientation.
    std::vector<engine::Node*> canvasList;
    GameManagerHooks hooks;
    // Handed to the game logic when it is created (not owned; may stay null).
    IDealSource* dealSource = nullptr;
    IWinningDealRule* winningDealRule = nullptr;
    bool isNewGame = false;
    // Deal number to start with (--deal) instead of the stored or first game; 0: none.
    uint32_t startDealNumber = 0;
    // The current layout (never "follow the window" once set up).
    bool isLandscape = false;
    // A layout change is running; requests meanwhile are dropped.
    bool isChangeOrientation = false;
    static constexpr float changeOrientationDuration = 2.0f;
    // MyOrientation values.
    static constexpr int kPortrait = 0, kLandscape = 1, kAuto = 2;
    // The table panel kept clear of a notch (the scene's table node; may stay null).
    engine::Node* panelTrans = nullptr;
    // The stored layout choice (MyOrientation value); the settings' answer when unset.
    std::function<int()> orientationChoice;

    void Awake() override;
    // The start-up: loading screen, language, orientation, table, saved game, interface,
    // handlers. Without a loading screen all of it runs here; with one, a step a frame while
    // the screen shows (the first frame shows the screen alone), and whatever is left when it
    // closes runs then.
    void Start() override;
    // Every start-up step has run.
    bool IsSetUp() const { return setUpSteps_ >= kSetUpSteps; }
    // Keys and the table's input are the player's: the table is set up and no loading screen
    // covers it.
    bool TakesInput() const;
    // The back key and the keyboard shortcuts.
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // ---- start-up parts
    void SetupOrientation();
    void UpdateReferenceResolution();
    bool IsLandscape() const { return isLandscape; }
    MyOrientation GetCurrentMyOrientation() const {
        return isLandscape ? MyOrientation::Landscape : MyOrientation::Portrait;
    }
    // The insets that keep the table clear of a notch: left, right, top, bottom in reference
    // units. A desktop window has none.
    struct TableOffset {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    TableOffset GetGameTableRectOffset();
    // Insets the table panel; with `updateTableSize` also stores the table size on the board.
    void SetupGameTableSize(bool updateTableSize);
    // The watcher saw the device turn: within the same layout the screen follows (upside down,
    // landscape right); a change of layout only when the choice is to follow the device.
    void OnDeviceOrientationChange(engine::DeviceOrientation device);
    // 0 portrait, 1 landscape: turns the window to that shape and lays the table out again;
    // 2 (follow the window) changes nothing now.
    void ChangeOrientationOnSetting(int orientation);
    void ChangeOrientation(bool landscape);
    void SetupUI();
    void AddListener();
    void RemoveListener();
    void AfterLoadingScene();
    // Tells the player, once per run, that the store was repaired (and where the damaged file
    // is) or that nothing of this run can be kept; the store's own log lines give the details.
    void ShowStoreNotice();
    // The configuration is ready ("MESSAGE_ADCONFIG_READY"): for a new player (at most one game
    // played) the remote "anto_bg_switch" becomes the default of the automatic backdrop.
    void OnAdConfigReady();

    // ---- handlers
    void HandleEventUndo();
    // Makes the last undone move again (Ctrl+Shift+Z, Ctrl+Y).
    void HandleEventRedo();
    void HandleEventHint();
    void HandleEventReplayGame();
    // Deals deal `number` in the current draw mode (the deal-by-number dialog, --deal); a number
    // out of range is logged and changes nothing.
    void HandleEventDealNumber(int number);
    void HandleEventNewGame();
    void HandleEventNewWinableGame();
    void HandleEventAfterCardMove();
    void HandleCardBackStyleChanged() { UpdateCardBackStyle(); }
    void HandleCardFrontStyleChanged() { UpdateCardFrontStyle(); }
    void HandleEventSettingOrientation(int orientation);
    void HandleEventSettingLeftHand();
    void HandleEventSettingAutoHint();
    void HandleEventDailyGame(const engine::CivilTime& date);
    void HandleEventRestrictedDealTip();
    void HandleAutoComplete();
    void HandleMagicWand();
    void HandleShuffle();
    void HandleEventGameDealComplete();
    // The back key: closes the topmost view, otherwise asks whether to quit.
    void HandleBackKey();
    // A desktop key: N, R, Ctrl+Z, Ctrl+Shift+Z / Ctrl+Y (redo), H, A, W, S post the menu's
    // messages, D starts the demo, Ctrl+D opens the deal-by-number dialog. True when handled.
    // N and R first ask (askToConfirm) while a game with moves is in progress, as they throw it
    // away.
    bool HandleShortcut(int key, uint16_t mod);
    // "Solitaire - Deal N" for a shuffled deal, "Solitaire - Library deal CODE" for a library
    // deal, "Solitaire" without a game; UpdateWindowTitle shows it on the window.
    std::string WindowTitle() const;
    void UpdateWindowTitle();
    // A game is on the table, not won, and at least one move has been made in it.
    bool HasMovesInProgress() const;

    // ---- operations
    bool IsAutoPlay() const;
    bool CanReplayGame() const;
    void PlayShuffleAnim(const std::vector<Card*>& cards, std::function<void()> done) override;
    void GameWin();
    void UpdateStatistics();
    void UpdateCardBackStyle();
    void UpdateCardFrontStyle();
    void ShowQuitGame();
    void SaveGameData();
    // Stores the game in progress after each move, undo and deal, so a kill or a crash loses
    // nothing that was on the table.
    void StoreProgress();
    // The window is closing: store the game (unless it is playing by itself) and the statistics.
    void SaveOnQuit();
    void GetMaigcWand(const DataGift& gift);
    void ShowTouchMask(bool show);
    // True while some undo, wand or shuffle request would overlap an animation or come at the
    // wrong time (no game, a won game).
    bool IsBusyOrOver() const;

    // ---- ITablePlay
    void CreateServices() override;
    void AddStep() override { score_.AddStep(); }
    void AddTime(int seconds) override { score_.AddTime(seconds); }
    GameState GetGameState() const override;
    bool IsWin() const override;
    void TestIfWon() override;
    void ResetRecords() override;
    void LoadLatelyGame() override;
    void PlayerStep(int step) override;
    // The toast "menu.hint_none": no card can move and the stock cannot help.
    void NothingToHint() override;

    // ---- services
    GameLogic* Logic() const { return logic_.get(); }
    GameScore& Score() { return score_; }
    RecordList* Records() const { return records_.get(); }
    GameSaveHelper& SaveHelper() { return saveHelper_; }

private:
    EventManager* Bus() const { return services_.events; }
    PlayerManager* Player() const { return services_.player; }
    SettingManager* Settings() const { return services_.settings; }
    engine::Routine LayoutRoutine(bool landscape);
    // The start-up steps after the first: the language, the orientation and the table; the
    // stored game; the interface; the handlers. Each call runs the next, false once all ran.
    static constexpr int kSetUpSteps = 4;
    bool NextSetUpStep();
    void FinishSetUp();
    engine::Routine SetUpUnderCover();
    int OrientationChoice() const;
    engine::Routine WiggleRoutine(std::vector<Card*> cards, std::function<void()> done);
    void Funnel(int step);
    // Face-down cards on the tableau columns.
    int FaceDownTableauCards() const;
    std::string Localize(const std::string& key) const;
    std::string LocalizeWith(const std::string& key, const std::string& value) const;
    void Listen(const char* name, std::function<void(const Message&)> handler);
    // Posts `message`, first asking the question of `questionKey` while moves are in progress.
    void PostAfterAsking(const char* message, const char* questionKey);

    ShareData& board_;
    GameManagerServices services_;
    GameScore score_;
    std::unique_ptr<RecordList> records_;
    std::unique_ptr<GameLogic> logic_;
    GameSaveHelper saveHelper_;
    std::vector<std::pair<std::string, EventManager::ListenerId>> listeners_;
    bool storeNoticeShown_ = false;
    bool adConfigHandled_ = false;
    int setUpSteps_ = 0;
};
