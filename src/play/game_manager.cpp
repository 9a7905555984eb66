#include "play/game_manager.h"

#include <SDL_keycode.h>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/preferences.h"
#include "engine/tween.h"
#include "foundation/common_tools.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play/remote_config.h"
#include "play/solver_at_table.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "presentation/i18n_manager.h"
#include "table/auto_complete.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/moving_cards.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_loading_scene.h"

namespace {

// The undo sound effect's name (the table's sound names cover only the card sounds).
constexpr const char* kUndoSound = "undo";

}  // namespace

GameManager::GameManager(ShareData& board, GameManagerServices services)
    : board_(board), services_(services), score_(board) {}

GameManager::~GameManager() = default;

// The scene adds the orchestrator to its table node; GameManager::Instance() is a view of it.
void GameManager::Awake() { Adopt(this); }

void GameManager::OnDestroy() { RemoveListener(); }

// ---- services (ITablePlay)

void GameManager::CreateServices() {
    records_ = std::make_unique<RecordList>(board_);
    logic_ = std::make_unique<GameLogic>(board_, &score_, records_.get());
    logic_->saveStore = &saveHelper_;
    logic_->dealSource = dealSource;
    logic_->winningDealRule = winningDealRule;
    logic_->analytics = services_.analytics;
    board_.gameScore = &score_;
    board_.recordList = records_.get();
    board_.gameLogic = logic_.get();
}

GameState GameManager::GetGameState() const {
    return logic_ ? logic_->GetGameState() : GameState::UnStart;
}

bool GameManager::IsWin() const { return logic_ && logic_->IsWin(); }

void GameManager::TestIfWon() {
    if (logic_) logic_->TestIfWon();
}

void GameManager::ResetRecords() {
    if (records_) records_->Reset();
}

void GameManager::LoadLatelyGame() {
    if (logic_) logic_->LoadLatelyGame();
    UpdateWindowTitle();
}

std::string GameManager::WindowTitle() const {
    const std::string title = "Solitaire";
    if (!logic_ || logic_->GetGameState() == GameState::UnStart) return title;
    // The English pattern stands in where no text table answers.
    auto label = [this](const char* key, const char* english, uint32_t number) {
        std::string pattern = Localize(key);
        if (pattern.empty() || pattern == key) pattern = english;
        return I18NManager::FormatPattern(pattern, {std::to_string(number)});
    };
    if (logic_->GetDealNumber() > 0)
        return title + " - " + label("title.deal", "Deal {0}", logic_->GetDealNumber());
    // A shuffled deal saved before deals had numbers has none to show.
    if (logic_->GetLevelCode() > 0 && logic_->GetLevelCode() != GameLogic::kShuffledLevelCode)
        return title + " - " +
               label("title.libraryDeal", "Library deal {0}",
                     static_cast<uint32_t>(logic_->GetLevelCode()));
    return title;
}

void GameManager::UpdateWindowTitle() {
    if (engine::HasCurrent()) engine::Current().GetScreen().SetTitle(WindowTitle());
}

void GameManager::PlayerStep(int step) {
    if (hooks.playerStep) hooks.playerStep(step);
    else if (services_.analytics) services_.analytics->FunnelStep(step);
}

void GameManager::NothingToHint() {
    const std::string text = Localize("menu.hint_none");
    if (hooks.showToast) hooks.showToast(text);
    else KXLog::Info("Toast: {}", text);
}

void GameManager::Funnel(int step) {
    if (hooks.funnelStep) hooks.funnelStep(step);
    else if (services_.analytics) services_.analytics->FunnelStep(step);
}

int GameManager::FaceDownTableauCards() const {
    int count = 0;
    for (int id = 0; id < 7 && id < static_cast<int>(board_.stacks.size()); ++id)
        if (const Stack* stack = board_.stacks[static_cast<size_t>(id)])
            for (const Card* card : stack->cardList)
                if (card && !card->IsUp()) ++count;
    return count;
}

std::string GameManager::Localize(const std::string& key) const {
    return hooks.localize ? hooks.localize(key) : key;
}

// ---- start-up

void GameManager::Start() {
    if (uiLoadingScene) {
        // The cover never closes over a table that is not all set up.
        uiLoadingScene->loadComplete = [this] {
            FinishSetUp();
            AfterLoadingScene();
        };
        uiLoadingScene->Show();
    }
    engine::Engine& eng = engine::Current();
    eng.GetInput().multiTouchEnabled = false;
    CommonTools::SetDragThresholdAndFrameRate(kTargetFrameRate);
    if (!uiLoadingScene) {
        FinishSetUp();
        AfterLoadingScene();
        return;
    }
    // Behind the cover the steps take a frame each, so that none of them (nor the first drawing
    // of what it adds: the cards, the menu's texts) lands in the frame of another, and the first
    // frame shows the cover alone.
    engine::StartRoutine(SetUpUnderCover(), node());
}

engine::Routine GameManager::SetUpUnderCover() {
    while (!IsSetUp()) {
        co_await engine::NextFrame();
        NextSetUpStep();
    }
}

void GameManager::FinishSetUp() {
    while (NextSetUpStep()) {}
}

bool GameManager::NextSetUpStep() {
    switch (setUpSteps_) {
        case 0:
            // The language, the orientation and the table: the cards, the stacks, the rules,
            // the game logic, the score and the undo list, laid out.
            if (services_.i18n) services_.i18n->InitLanguage();
            SetupOrientation();
            if (gameController) {
                gameController->Awake();
                gameController->SetupGame();
                gameController->SetupLayout(isLandscape, true);
            }
            break;
        case 1:
            // The game in progress, if one was stored.
            if (gameController) gameController->CheckLoadGame();
            break;
        case 2: SetupUI(); break;
        case 3:
            AddListener();
            // The notice goes to the orchestrator of the scene, whichever is alive when it
            // comes; a configuration that was ready before the table started is taken over at
            // once.
            Messenger::AddListener<>(KX::MessengerNames::MESSAGE_ADCONFIG_READY, [] {
                if (GameManager::Exists()) GameManager::Instance()->OnAdConfigReady();
            });
            if (services_.remoteConfig && services_.remoteConfig->IsReady()) OnAdConfigReady();
            break;
        default: return false;
    }
    ++setUpSteps_;
    return true;
}

bool GameManager::TakesInput() const {
    return IsSetUp() && !(uiLoadingScene && uiLoadingScene->IsShow());
}

void GameManager::OnAdConfigReady() {
    if (adConfigHandled_ || !services_.remoteConfig) return;
    adConfigHandled_ = true;
    KXLog::Info("OnAdConfigReady");
    const IRemoteConfig& remote = *services_.remoteConfig;
    KXLog::Info("getaudience: {}", remote.GetBool("getaudience", false));
    const bool autoBg = remote.GetBool("anto_bg_switch", false);
    KXLog::Info("autoBg: {}", autoBg);
    PlayerManager* player = Player();
    SettingManager* settings = Settings();
    if (player && settings && player->PlayTime <= 1) {
        settings->autoBgSwitch = autoBg;
        KXLog::Info("SettingManager.Instance.autoBgSwitch: {}", autoBg);
        // The remote value is read for a new player only; kept in the store, the default it
        // decides stays the switch's value on later runs (when it is read no more) until the
        // player turns the switch. A switch the player has already set keeps its value.
        if (!KXPlayerPrefs::HasKey(PrefsKey::Setting_AutoBackdrop))
            KXPlayerPrefs::SaveBool(PrefsKey::Setting_AutoBackdrop, autoBg);
    }
}

void GameManager::SetupOrientation() {
    engine::Screen& screen = engine::Current().GetScreen();
    int choice = OrientationChoice();
    if (choice == kAuto) choice = screen.width() > screen.height() ? kLandscape : kPortrait;
    isLandscape = choice == kLandscape;
    if (hooks.changeUIOrientation) hooks.changeUIOrientation(isLandscape);
    // Fixing the orientation turns the window to that shape.
    screen.RequestOrientation(isLandscape ? engine::ScreenOrientation::LandscapeLeft
                                          : engine::ScreenOrientation::Portrait);
    UpdateReferenceResolution();
    SetupGameTableSize(true);
}

int GameManager::OrientationChoice() const {
    if (orientationChoice) return orientationChoice();
    if (SettingManager* settings = Settings()) return settings->GetScreenOrientation();
    return kPortrait;
}

GameManager::TableOffset GameManager::GetGameTableRectOffset() {
    // Only a phone's notch moves the safe area off the screen's corner; a window has none.
    board_.HasNotch = false;
    return {};
}

void GameManager::SetupGameTableSize(bool updateTableSize) {
    const TableOffset o = GetGameTableRectOffset();
    if (panelTrans) {
        // The panel's lower corner moves in by (left, bottom), its upper one by (right, top).
        const engine::Vec2 lo{static_cast<float>(o.left), static_cast<float>(o.bottom)};
        const engine::Vec2 hi{static_cast<float>(-o.right), static_cast<float>(-o.top)};
        panelTrans->sizeDelta = {hi.x - lo.x, hi.y - lo.y};
        panelTrans->anchoredPosition = {lo.x + panelTrans->sizeDelta.x * panelTrans->pivot.x,
                                        lo.y + panelTrans->sizeDelta.y * panelTrans->pivot.y};
    }
    if (updateTableSize)
        board_.SetGameTableSize(isLandscape ? 1 : 0, o.left, o.right, o.top, o.bottom);
}

void GameManager::OnDeviceOrientationChange(engine::DeviceOrientation device) {
    using namespace ScreenOrientationTools;
    if (IsAutoPlay()) {
        KXLog::Info("OnDeviceOrientationChange 1");
        return;
    }
    engine::Screen& screen = engine::Current().GetScreen();
    const engine::ScreenOrientation d = DeviceOrientationToScreenOrientation(device);
    const int choice = OrientationChoice();
    KXLog::Info("OnDeviceOrientationChange 2 , settingOrientation : {}", choice);
    KXLog::Info("OnDeviceOrientationChange 2 , curDevOrientation : {}", static_cast<int>(d));
    if (d == engine::ScreenOrientation::Unknown) return;
    const engine::ScreenOrientation current = screen.orientation();
    if (choice == kPortrait || choice == kLandscape) {
        if (!IsSameLayout(current, d)) return;
        KXLog::Info("OnDeviceOrientationChange 7 , IsSameLayout : {}", true);
        KXLog::Info("OnDeviceOrientationChange 8 , curDevOrientation : {}", static_cast<int>(d));
        screen.RequestOrientation(d);
        return;
    }
    KXLog::Debug("OnDeviceOrientationChange screen : {} device : {}", static_cast<int>(current),
                 static_cast<int>(d));
    if (d == current) return;
    const bool sameLayout = IsSameLayout(current, d);
    KXLog::Debug("OnDeviceOrientationChange same layout : {}", sameLayout);
    screen.RequestOrientation(d);
    if (!sameLayout)
        ChangeOrientation(ScreenOrientationToMyOrientation(d) == MyOrientation::Landscape);
}

void GameManager::UpdateReferenceResolution() {
    const float w = static_cast<float>(board_.GetReferenceScreenWidth());
    const float h = static_cast<float>(board_.GetReferenceScreenHeight());
    for (engine::Node* n : canvasList)
        if (auto* canvas = n ? n->GetComponent<engine::Canvas>() : nullptr)
            canvas->referenceResolution = isLandscape ? engine::Vec2{h, w} : engine::Vec2{w, h};
}

void GameManager::ChangeOrientationOnSetting(int orientation) {
    if (orientation != kPortrait && orientation != kLandscape) return;
    // A request while a change runs is dropped whole, so the window and the table keep one shape.
    if (isChangeOrientation) return;
    const bool landscape = orientation == kLandscape;
    engine::Current().GetScreen().RequestOrientation(
        landscape ? engine::ScreenOrientation::LandscapeLeft : engine::ScreenOrientation::Portrait);
    ChangeOrientation(landscape);
}

void GameManager::ChangeOrientation(bool landscape) {
    if (isChangeOrientation || !gameController || !IsSetUp()) return;
    isLandscape = landscape;
    engine::StartRoutine(LayoutRoutine(landscape), node());
}

engine::Routine GameManager::LayoutRoutine(bool landscape) {
    isChangeOrientation = true;
    co_await engine::NextFrame();
    UpdateReferenceResolution();
    co_await engine::NextFrame();
    // Cards in flight land first, and cards held in a drag are let go: the new layout places
    // every card where it rests (a held group would fly back to its place in the old layout).
    co_await engine::WaitUntil([this] {
        if (IsAutoPlay() || !gameController) return !gameController;
        const MovingCards* held = gameController->movingCards;
        return !gameController->IsCardMoving() && !(held && held->HasCards());
    });
    if (hooks.changeUIOrientation) hooks.changeUIOrientation(landscape);
    SetupGameTableSize(true);
    if (landscape) gameController->ChangeLandscapeLayout();
    else gameController->ChangePortraitLayout();
    co_await engine::Wait(changeOrientationDuration);
    isChangeOrientation = false;
}

void GameManager::SetupUI() {
    UpdateCardBackStyle();
    UpdateCardFrontStyle();
    if (hooks.showMenuAndTop) hooks.showMenuAndTop();
}

void GameManager::Listen(const char* name, std::function<void(const Message&)> handler) {
    if (EventManager* bus = Bus())
        listeners_.emplace_back(name, bus->AddListener(name, std::move(handler)));
}

void GameManager::AddListener() {
    RemoveListener();
    Listen(MsgType::UI_Menu_Undo, [this](const Message&) { HandleEventUndo(); });
    Listen(MsgType::UI_Menu_Redo, [this](const Message&) { HandleEventRedo(); });
    Listen(MsgType::UI_Menu_Hit, [this](const Message&) { HandleEventHint(); });
    Listen(MsgType::UI_Menu_Replay, [this](const Message&) { HandleEventReplayGame(); });
    Listen(MsgType::UI_Menu_NewGame, [this](const Message&) { HandleEventNewGame(); });
    Listen(MsgType::UI_Menu_NewWinableGame,
           [this](const Message&) { HandleEventNewWinableGame(); });
    Listen(MsgType::Game_Card_Move, [this](const Message&) { HandleEventAfterCardMove(); });
    Listen(MsgType::Game_CardBackStyleChange,
           [this](const Message&) { HandleCardBackStyleChanged(); });
    Listen(MsgType::Game_CardFrontStyleChange,
           [this](const Message&) { HandleCardFrontStyleChanged(); });
    Listen(MsgType::UI_Setting_Orientation_Changed, [this](const Message& m) {
        int value = m.Get<int>(-1);
        if (value < 0) {
            try {
                value = std::stoi(m.Get<std::string>("0"));
            } catch (const std::exception&) {
                value = 0;
            }
        }
        HandleEventSettingOrientation(value);
    });
    Listen(MsgType::UI_Setting_LeftHand_Changed,
           [this](const Message&) { HandleEventSettingLeftHand(); });
    Listen(MsgType::UI_Setting_AutoHint_Changed,
           [this](const Message&) { HandleEventSettingAutoHint(); });
    Listen(MsgType::UI_Menu_DailyGame, [this](const Message& m) {
        HandleEventDailyGame(m.Get<engine::CivilTime>(engine::Now().Local()));
    });
    Listen(MsgType::UI_RestrictedDeal_Tip,
           [this](const Message&) { HandleEventRestrictedDealTip(); });
    Listen(MsgType::Game_AutoComplete, [this](const Message&) { HandleAutoComplete(); });
    Listen(MsgType::UI_MagicWand_Use, [this](const Message&) { HandleMagicWand(); });
    Listen(MsgType::UI_Shuffle_Use, [this](const Message&) { HandleShuffle(); });
    Listen(MsgType::Game_Deal_Complete, [this](const Message&) { HandleEventGameDealComplete(); });
    Listen(MsgType::Game_StateChange, [this](const Message&) { UpdateWindowTitle(); });
    Listen(MsgType::UI_Menu_DealNumber,
           [this](const Message& m) { HandleEventDealNumber(m.Get<int>(0)); });
}

void GameManager::RemoveListener() {
    if (EventManager* bus = Bus())
        for (auto& [name, id] : listeners_) bus->RemoveListener(name, id);
    listeners_.clear();
}

void GameManager::ShowStoreNotice() {
    engine::Preferences* store = engine::HasCurrent() ? engine::Current().preferences : nullptr;
    if (!store || storeNoticeShown_) return;
    std::string text;
    if (store->RepairedFrom()) {
        text = LocalizeWith("menu.storeRepaired", store->RepairedFrom()->string());
    } else if (!store->MemoryOnlyReason().empty()) {
        text = LocalizeWith("menu.storeInMemory", store->MemoryOnlyReason());
    }
    if (text.empty()) return;
    storeNoticeShown_ = true;
    KXLog::Warning("Store notice: {}", text);
    if (hooks.showNotice) hooks.showNotice(text);
}

std::string GameManager::LocalizeWith(const std::string& key, const std::string& value) const {
    return I18NManager::FormatPattern(Localize(key), {value});
}

void GameManager::AfterLoadingScene() {
    Funnel(3);
    // A deal asked for at start (--deal) replaces whatever would be on the table.
    if (startDealNumber > 0) {
        const int number = static_cast<int>(startDealNumber);
        startDealNumber = 0;
        if (logic_) logic_->storedGameRefused = false;
        KXLog::Info("Starting with deal number {}", number);
        if (EventManager* bus = Bus()) bus->PostMessageData(MsgType::UI_Menu_DealNumber, number);
        return;
    }
    // The store's notice comes after a deal this start makes (once its guide is up, so that the
    // guide does not cover it), otherwise now.
    PlayerManager* player = Player();
    if (player && player->IsFirstPlay()) {
        Funnel(4);
        if (EventManager* bus = Bus()) bus->PostMessage(MsgType::UI_Menu_NewWinableGame);
        return;
    }
    // A stored game that could not be restored is replaced by a new deal, not an empty table.
    bool dealing = false;
    if (logic_ && logic_->storedGameRefused) {
        logic_->storedGameRefused = false;
        dealing = true;
        if (EventManager* bus = Bus()) bus->PostMessage(MsgType::UI_Menu_NewGame);
    }
    SettingManager* settings = Settings();
    DataLoginGift* gift = services_.loginGift;
    if (settings && settings->IsMagicWanbOpen() && gift && gift->ShowLoginGift())
        GetMaigcWand(gift->GetDataGift());
    if (!dealing) ShowStoreNotice();
}

// ---- per frame

void GameManager::Update(float) {
    // Under the cover the keys are nobody's: the table they would act on is not shown yet.
    if (!TakesInput()) return;
    engine::Input& input = engine::Current().GetInput();
    if (hooks.stopDemoOnInput && hooks.stopDemoOnInput()) return;
    // The keys of a frame in which a screen was open (before the back key or after it) are the
    // screen's; so are keys typed into a text field.
    auto screenHasKeys = [this] {
        return (hooks.screenOpen && hooks.screenOpen()) || (hooks.isTyping && hooks.isTyping());
    };
    const bool screenBefore = screenHasKeys();
    if (input.IsBackPressedThisFrame() && !(hooks.putBackHeldRun && hooks.putBackHeldRun()))
        HandleBackKey();
    if (screenBefore || screenHasKeys()) return;
    for (const engine::KeyEvent& k : input.KeysDownThisFrame())
        if (!k.repeat && k.key != SDLK_ESCAPE && k.key != SDLK_AC_BACK)
            HandleShortcut(k.key, k.mod);
}

void GameManager::HandleBackKey() {
    if (hooks.closeTopView && hooks.closeTopView()) return;
    ShowQuitGame();
}

bool GameManager::HandleShortcut(int key, uint16_t mod) {
    EventManager* bus = Bus();
    if (!bus) return false;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // Ctrl+D: the deal-by-number dialog (D alone is left to other uses).
    if (ctrl && key == SDLK_d) {
        if (hooks.openDealNumber) hooks.openDealNumber();
        else KXLog::Info("Deal-by-number dialog unavailable");
        return true;
    }
    switch (key) {
        case SDLK_n: PostAfterAsking(MsgType::UI_Menu_NewGame, "menu.confirmNewGame"); return true;
        case SDLK_r: PostAfterAsking(MsgType::UI_Menu_Replay, "menu.confirmReplay"); return true;
        case SDLK_z:
            if (!ctrl) return false;
            bus->PostMessage((mod & KMOD_SHIFT) ? MsgType::UI_Menu_Redo : MsgType::UI_Menu_Undo);
            return true;
        case SDLK_y:
            if (!ctrl) return false;
            bus->PostMessage(MsgType::UI_Menu_Redo);
            return true;
        case SDLK_h: bus->PostMessage(MsgType::UI_Menu_Hit); return true;
        case SDLK_a: {
            AutoComplete* ac = gameController ? gameController->GetAutoComplete() : nullptr;
            if (!ac || !ac->IsShowAutoButton()) return false;
            bus->PostMessage(MsgType::Game_AutoComplete);
            return true;
        }
        case SDLK_w: bus->PostMessage(MsgType::UI_MagicWand_Use); return true;
        case SDLK_s: bus->PostMessage(MsgType::UI_Shuffle_Use); return true;
        case SDLK_b: bus->PostMessage(SolverAtTable::kBackToWinnableMessage); return true;
        case SDLK_d:
            if (ctrl || !hooks.playDemo) return false;
            hooks.playDemo();
            return true;
        default: return false;
    }
}

bool GameManager::HasMovesInProgress() const {
    return logic_ && logic_->IsGamePlayStete() && !logic_->IsWin() && score_.GetStep() > 0;
}

void GameManager::PostAfterAsking(const char* message, const char* questionKey) {
    EventManager* bus = Bus();
    if (!bus) return;
    auto post = [bus, message] { bus->PostMessage(message); };
    // The menu's own buttons ask nothing; only the keys, which are one stroke away from play.
    if (!HasMovesInProgress() || !hooks.askToConfirm) {
        post();
        return;
    }
    hooks.askToConfirm(Localize(questionKey), post);
}

void GameManager::OnApplicationPause(bool paused) {
    if (!paused) return;
    if (IsAutoPlay()) return;
    SaveGameData();
}

void GameManager::SaveOnQuit() {
    if (IsAutoPlay()) {
        KXLog::Info("Quit while the game plays by itself: the stored game is kept as it was");
        return;
    }
    SaveGameData();
}

// ---- deals

void GameManager::HandleEventNewGame() {
    isNewGame = true;
    if (gameController) {
        gameController->StopAllHint();
        gameController->StopTimer();
    }
    UpdateStatistics();
    if (PlayerManager* p = Player()) {
        p->SavePlayTime();
        p->CheckFirstStart();
    }
    if (logic_) logic_->NewGame(GameType::Normal, engine::Now().Local());
}

void GameManager::HandleEventNewWinableGame() {
    isNewGame = true;
    if (gameController) {
        gameController->StopAllHint();
        gameController->StopTimer();
    }
    UpdateStatistics();
    PlayerManager* p = Player();
    if (p) p->CheckFirstStart();
    if (logic_) logic_->NewGame(GameType::Winnable, engine::Now().Local());
    if (p) p->SavePlayTime();
}

void GameManager::HandleEventDailyGame(const engine::CivilTime& date) {
    isNewGame = true;
    if (gameController) {
        gameController->StopAllHint();
        gameController->StopTimer();
    }
    UpdateStatistics();
    if (PlayerManager* p = Player()) p->SavePlayTime();
    if (logic_) logic_->NewGame(GameType::Daily, date);
}

void GameManager::HandleEventDealNumber(int number) {
    if (number < 1 || static_cast<uint32_t>(number) > GameLogic::kMaxDealNumber) {
        KXLog::Warning("Deal number {} is out of range; nothing is dealt", number);
        return;
    }
    if (IsAutoPlay()) return;
    isNewGame = true;
    if (gameController) {
        gameController->StopAllHint();
        gameController->StopTimer();
    }
    UpdateStatistics();
    if (PlayerManager* p = Player()) {
        p->SavePlayTime();
        p->CheckFirstStart();
    }
    if (logic_) logic_->NewNumberedGame(static_cast<uint32_t>(number), engine::Now().Local());
}

void GameManager::HandleEventReplayGame() {
    isNewGame = false;
    if (gameController) {
        gameController->StopAllHint();
        gameController->StopTimer();
    }
    if (logic_) logic_->ReplayGame();
}

void GameManager::UpdateStatistics() {
    if (!logic_ || logic_->GetGameState() == GameState::UnStart || logic_->IsWin()) return;
    PlayerManager* p = Player();
    if (!p) return;
    // Counted as lost and written now: the play counter's flush that follows stores both at
    // once, so a kill after a new deal can neither lose nor dodge the abandoned game.
    p->GetDataStatistics().Update(GameSaveHelper::GetGameDifficulty(), false, 0, 0, 0, false);
    p->GetDataStatistics().Write();
}

void GameManager::HandleEventGameDealComplete() {
    Funnel(5);
    StoreProgress();
    PlayerManager* p = Player();
    const int playTime = p ? p->PlayTime : 0;
    // The guide belongs to a new player's first deal; a replay of that deal is not a first deal.
    if (playTime <= 1 && isNewGame) {
        Funnel(6);
        if (hooks.showFirstOpenGuide) hooks.showFirstOpenGuide();
    } else if (SettingManager* s = Settings();
               s && s->IsAutoBackdrop() && isNewGame && playTime % 3 == 0) {
        const std::string id =
            hooks.randomOtherBackdrop ? hooks.randomOtherBackdrop() : std::string();
        if (!id.empty()) {
            s->SetBackdropId(id);
            if (EventManager* bus = Bus()) bus->PostMessageData(MsgType::UI_Backdrop_Changed, true);
        }
    }
    if (EventManager* bus = Bus()) bus->PostMessageData(MsgType::UI_Menu_State, true);
    ShowTouchMask(false);
    ShowStoreNotice();
}

// ---- play

void GameManager::HandleEventAfterCardMove() {
    Funnel(8);
    if (!logic_ || !gameController) return;
    if (!logic_->IsWin()) {
        if (CardGame* game = board_.currentGame) game->TestAfterMove();
        if (!gameController->IsTimerRunning()) gameController->StartTimer();
    }
    // The win is tested first, so the winning move takes away an auto-complete button that the
    // cards lying face up offered before it.
    logic_->TestIfWon();
    logic_->CheckForAutoCompleteButton();
    if (logic_->IsWin()) {
        gameController->StopAllHint();
        GameWin();
        return;
    }
    StoreProgress();
}

void GameManager::StoreProgress() {
    // A game that plays by itself is stored when it stops (the win stores itself at once).
    if (!logic_ || IsAutoPlay() || !logic_->IsGamePlayStete() || logic_->IsWin()) return;
    SaveGameData();
}

void GameManager::GameWin() {
    Funnel(14);
    if (gameController) gameController->StopTimer();
    const int difficulty = GameSaveHelper::GetGameDifficulty();
    UDGameScore result;
    if (PlayerManager* p = Player()) {
        result = UDGameScore::RecordWin(
            p->GetDataStatistics(), p->GetDataGameResult(), difficulty, score_.GetScore(),
            score_.GetStep(), static_cast<int>(score_.GetTime()),
            static_cast<int>(logic_->GetGameType()), logic_->GetDateTime());
    } else {
        result.score = score_.GetScore();
        result.steps = score_.GetStep();
        result.time = score_.TimeString();
        result.difficulty = difficulty;
        result.type = static_cast<int>(logic_->GetGameType());
        result.date = logic_->GetDateTime();
    }
    if (EventManager* bus = Bus()) bus->PostMessageData(MsgType::UI_Menu_State, false);
    for (Card* c : board_.cards)
        if (c) c->node()->SetActive(false);
    if (services_.analytics) services_.analytics->PlayerStepLevelComplete();
    if (hooks.showGameComplete) hooks.showGameComplete(result);
    if (PlayerManager* p = Player()) p->CheckFirstWin();
    if (IGameAnalytics* a = services_.analytics) {
        if (logic_->GetGameType() == GameType::Daily) a->DailyGameComplete(logic_->GetDateTime());
        else a->FreeGameComplete(logic_->useMagicWand, logic_->useShuffle);
    }
    KXLog::Info("GameWin score:{} steps:{} time:{} totalWin:{}", result.score, result.steps,
                result.time, result.totalWin);
}

bool GameManager::IsBusyOrOver() const {
    if (!logic_ || !gameController) return true;
    if (gameController->IsCardMoving() || logic_->IsWin() || IsAutoPlay()) return true;
    const GameState s = logic_->GetGameState();
    return s == GameState::UnStart || s == GameState::Complete;
}

void GameManager::HandleEventUndo() {
    if (IsBusyOrOver()) return;
    if (!records_->Undo(score_.GetScore(), score_.GetStep())) return;
    logic_->CheckForAutoCompleteButton();
    board_.PlaySound(kUndoSound);
    gameController->StopAllHint();
    score_.Undo();
    StoreProgress();
    if (services_.analytics) services_.analytics->Undo(FaceDownTableauCards());
}

void GameManager::HandleEventRedo() {
    if (IsBusyOrOver()) return;
    const std::optional<RecordList::Counters> before = records_->Redo();
    if (!before) return;
    // The redo puts the table back where it was before the undo, so the score and the step
    // count go back with it: the undo's charge and its step are returned, undo + redo is neutral.
    score_.score = before->score;
    score_.step = before->step;
    logic_->CheckForAutoCompleteButton();
    board_.PlaySound(kUndoSound);
    gameController->StopAllHint();
    StoreProgress();
}

void GameManager::HandleEventHint() {
    if (gameController) gameController->Hint();
    if (services_.analytics) services_.analytics->Hint();
}

void GameManager::HandleAutoComplete() {
    AutoComplete* ac = gameController ? gameController->GetAutoComplete() : nullptr;
    // Only while the button is offered: a request at another time would play a game that cannot
    // be finished by itself.
    if (!ac || !ac->IsShowAutoButton() || IsWin() || IsAutoPlay()) return;
    gameController->StopAllHint();
    ac->Start();
}

void GameManager::HandleMagicWand() {
    if (IsBusyOrOver()) return;
    PlayerManager* p = Player();
    if (p && p->MagicWandCount <= 0) {
        if (hooks.openRewardVideo) hooks.openRewardVideo(RewardType::MagicWand);
        return;
    }
    gameController->StopAllHint();
    if (!gameController->StartMagicMove()) {
        const std::string text = Localize("menu.magic_fail");
        if (hooks.showToast) hooks.showToast(text);
        else KXLog::Info("Toast: {}", text);
        return;
    }
    if (p) p->SetMagicWandCount(-1);
    logic_->AddUseMagicWandCount();
    if (services_.analytics)
        services_.analytics->UseMagicWand(logic_->GetLevelCode(), logic_->GetGameType());
}

void GameManager::HandleShuffle() {
    if (IsBusyOrOver()) return;
    PlayerManager* p = Player();
    if ((p && p->ShuffleCount <= 0) || gameController->GetMainCardsCount() == 0) {
        if (hooks.openRewardVideo) hooks.openRewardVideo(RewardType::Shuffle);
        return;
    }
    ShowTouchMask(true);
    gameController->StopAllHint();
    // The shuffle swaps cards between stacks: an undone move could not be made again.
    records_->ClearRedo();
    gameController->ShuffleCards([this] { ShowTouchMask(false); });
    if (p) p->AddShuffleCount(-1);
    logic_->AddUseShuffleCount();
    if (services_.analytics) services_.analytics->UseShuffle();
}

void GameManager::PlayShuffleAnim(const std::vector<Card*>& cards, std::function<void()> done) {
    ShowTouchMask(true);
    engine::StartRoutine(WiggleRoutine(cards, std::move(done)), node());
    board_.PlaySound(SoundRes::new_deal);
}

engine::Routine GameManager::WiggleRoutine(std::vector<Card*> cards, std::function<void()> done) {
    const size_t n = std::min<size_t>(cards.size(), kWiggleMaxCards);
    for (size_t i = 0; i < n; ++i) {
        engine::Node* card = cards[i]->node();
        const engine::Vec3 p = card->localPosition();
        const float x = i % 2 == 0 ? kWiggleOffset : -kWiggleOffset;
        engine::MoveLocal(card, {x, p.y, p.z}, kWiggleHalfSeconds)->OnComplete([card] {
            const engine::Vec3 q = card->localPosition();
            engine::MoveLocal(card, {0, q.y, q.z}, kWiggleHalfSeconds);
        });
        co_await engine::Wait(kWiggleInterval);
    }
    co_await engine::Wait(kWiggleEndWait);
    ShowTouchMask(false);
    if (done) done();
}

void GameManager::ShowTouchMask(bool show) {
    if (touchMaskGo) {
        touchMaskGo->SetActive(show);
        if (show) touchMaskGo->SetAsLastSibling();
    }
}

// ---- settings

void GameManager::HandleEventSettingOrientation(int orientation) {
    ChangeOrientationOnSetting(orientation);
}

void GameManager::HandleEventSettingLeftHand() {
    if (!gameController) return;
    if (isLandscape) gameController->ChangeLandscapeLayout();
    else gameController->ChangePortraitLayout();
}

void GameManager::HandleEventSettingAutoHint() {
    if (!gameController) return;
    gameController->StopAllHint();
    gameController->StartAutoHint();
}

void GameManager::HandleEventRestrictedDealTip() {
    const std::string text = Localize("option.dealTip");
    if (text.empty()) return;
    if (hooks.showToast) hooks.showToast(text);
    else KXLog::Info("Toast: {}", text);
}

void GameManager::UpdateCardBackStyle() {
    std::shared_ptr<engine::Sprite> back = hooks.loadCardBack ? hooks.loadCardBack() : nullptr;
    if (!back) return;
    for (Card* c : board_.cards)
        if (c) c->SetCardBackStyle(back);
}

void GameManager::UpdateCardFrontStyle() {
    SettingManager* s = Settings();
    if (!s) return;
    const int style = s->GetCardFrontStyleId();
    for (Card* c : board_.cards)
        if (c) c->SetStyle(style);
}

// ---- queries, quitting, saving

bool GameManager::IsAutoPlay() const {
    return board_.currentGame && board_.currentGame->IsAutoPlay();
}

bool GameManager::CanReplayGame() const {
    const GameState s = GetGameState();
    return s == GameState::Started || s == GameState::Playing;
}

void GameManager::ShowQuitGame() {
    const std::string text = Localize("option.quitGame");
    if (hooks.showQuitDialog) {
        hooks.showQuitDialog(text, [this] { SaveGameData(); });
        return;
    }
    KXLog::Info("Quit dialog unavailable: {}", text);
}

void GameManager::SaveGameData() {
    // Until the start-up is done the stored game may not be on the table yet: saving the table
    // would replace it.
    if (!board_.currentGame || !logic_ || !IsSetUp()) return;
    // The statistics ride along in the game's flush: one transaction (one disk sync) per store.
    if (PlayerManager* p = Player()) p->GetDataStatistics().Write();
    logic_->Save();
}

void GameManager::GetMaigcWand(const DataGift& gift) {
    if (PlayerManager* p = Player()) p->AddMagicWand(gift.count);
    if (hooks.showMagicWandGift) hooks.showMagicWandGift(gift);
}
