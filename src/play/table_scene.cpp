#include "play/table_scene.h"

#include <cmath>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "foundation/data_save_helper.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "play/device_orientation_change.h"
#include "play/keyboard_play.h"
#include "play/level_manager.h"
#include "play/remote_config.h"
#include "play/solver_at_table.h"
#include "play/table_demo.h"
#include "player/data_login_gift.h"
#include "player/player_hooks.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "presentation/backdrop_loader.h"
#include "presentation/background_manager.h"
#include "presentation/i18n_manager.h"
#include "presentation/res_manager.h"
#include "presentation/sound_manager.h"
#include "table/auto_complete.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "ui/ui_daily.h"
#include "ui/ui_deal_number.h"
#include "ui/ui_focus.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_languages.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_message_box.h"
#include "ui/ui_more_game.h"
#include "ui/ui_option.h"
#include "ui/ui_option_setting_manager.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_rate.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_statistics.h"
#include "ui/ui_theme.h"
#include "ui/ui_theme_backdrop.h"
#include "ui/ui_theme_card_back.h"
#include "ui/ui_theme_card_front.h"
#include "ui/ui_tip_guide.h"
#include "ui/ui_toast.h"
#include "ui/ui_top.h"
#include "ui/ui_watch_video_get_gift.h"
#include "ui/ui_win_mark.h"

namespace {

// Card faces and backs from the card atlas.
class AtlasCardSprites : public ICardSprites {
public:
    std::shared_ptr<engine::Sprite> LoadCardSprite(const std::string& name) override {
        if (!engine::HasCurrent() || !engine::Current().resources) return nullptr;
        return ResManager::LoadAtlasSprite(kCardAtlas, name);
    }
    static constexpr const char* kCardAtlas = "Texture/card";
};

// Table sounds through the sound manager, once the loading cover has brought it up.
class ManagerSound : public ITableSound {
public:
    void Play(std::string_view name) override {
        if (SoundManager::Exists()) SoundManager::Instance()->PlaySound(name);
    }
};

AtlasCardSprites g_cardSprites;
ManagerSound g_sound;

engine::Node* Stretch(engine::Node* n) {
    n->anchorMin = {0, 0};
    n->anchorMax = {1, 1};
    n->sizeDelta = {0, 0};
    n->anchoredPosition = {0, 0};
    return n;
}

engine::Node* Container(engine::Node* parent, const char* name) {
    engine::Node* n = parent->AddChild(name);
    n->tag = name;
    n->SetSize({0, 0});
    n->SetLocalPosition({0, 0, 0});
    return n;
}

// Felt colour shown until the chosen backdrop picture has loaded.
constexpr engine::Color kFeltColor{22.0f / 255.0f, 110.0f / 255.0f, 58.0f / 255.0f, 1.0f};

// The tap area behind the cards. Presses and releases still reach the table controller (a press
// anywhere stops the hints); the button the menu adds on top turns a plain tap into its bar
// slide.
class FeltPress : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler {
public:
    GameController* controller = nullptr;
    void OnPointerDown(engine::PointerEventData& e) override {
        if (controller) controller->OnPointerDown(e);
    }
    void OnPointerUp(engine::PointerEventData& e) override {
        if (controller) controller->OnPointerUp(e);
    }
};

// The window resized by hand turns the table when its shape changes (wider than tall is
// landscape): the watcher reports each new size, and once the size has stayed put for a moment
// the table is laid out once, at the size the drag of the window's edge ended at.
class WindowShapeFollower : public engine::Component {
public:
    static constexpr float kSettleSeconds = 0.3f;
    GameManager* manager = nullptr;

    void OnResolutionChange(float width, float height) {
        landscape_ = width > height;
        pending_ = true;
        quiet_ = 0.0f;
        engine::Current().RequestFrameIn(kSettleSeconds);
    }

    void Update(float dt) override {
        if (!manager || !pending_) return;
        quiet_ += dt;
        if (quiet_ < kSettleSeconds || manager->isChangeOrientation || !manager->IsSetUp()) {
            // Nothing else need move meanwhile: the frame loop wakes when the size has settled.
            engine::Current().RequestFrameIn(std::max(0.0f, kSettleSeconds - quiet_));
            return;
        }
        pending_ = false;
        const engine::Screen& screen = engine::Current().GetScreen();
        if (landscape_ == manager->isLandscape) {
            // The same shape at another size shows more or less of the table: lay it out again.
            const GameController* table = manager->gameController;
            if (!table || !table->currentGame ||
                !table->currentGame->WindowChangedSinceLayout(landscape_))
                return;
            KXLog::Info("The window is now {}x{}: the table is laid out again", screen.width(),
                        screen.height());
        } else {
            KXLog::Info("The window is now {}x{}: the table turns to {}", screen.width(),
                        screen.height(), landscape_ ? "landscape" : "portrait");
        }
        manager->ChangeOrientation(landscape_);
    }

private:
    bool pending_ = false;
    bool landscape_ = false;
    float quiet_ = 0.0f;
};

// The backdrop picture, the picture that dissolves when it changes, and the tap area, drawn
// under everything else of the table; the menu finds them by their tags.
void AddBackdrop(engine::Node* sceneNode, GameController* controller) {
    engine::Node* bg = Stretch(sceneNode->AddChild("GameBg"));
    bg->SetAsFirstSibling();
    engine::Node* picture = Stretch(bg->AddChild("GameBgRawImage"));
    picture->tag = UIMenu::kBgRawImageTag;
    auto* raw = picture->AddComponent<engine::RawImage>();
    raw->color = kFeltColor;
    raw->raycastTarget = false;
    // A backdrop keeps its shape in a window of any shape: the middle of it fills the window.
    raw->cover = true;
    engine::Node* fade = Stretch(bg->AddChild("GameBgFadeRawImage"));
    fade->tag = UIMenu::kBgFadeRawImageTag;
    auto* fadeRaw = fade->AddComponent<engine::RawImage>();
    fadeRaw->color = engine::Color::Clear();
    fadeRaw->raycastTarget = false;
    fadeRaw->cover = true;
    fade->SetActive(false);
    engine::Node* tap = Stretch(bg->AddChild("GameBgImage"));
    tap->tag = UIMenu::kBgImageTag;
    tap->AddComponent<engine::Image>()->color = engine::Color::Clear();
    tap->AddComponent<FeltPress>()->controller = controller;
    tap->AddComponent<engine::Button>();
}

// The run-long managers of one table, made by the scene before anything that uses them: the
// orchestrator's, and the backdrop catalogue the screens read.
struct Managers : GameManagerServices {
    BackgroundManager* backgrounds = nullptr;
    RateManager* rate = nullptr;
    std::function<void(bool on)> enableNotifications;
    TableAdHooks ads;
    // The game's interstitial gate; answers false (nothing shown) without one.
    std::function<bool(std::function<void()> afterClose)> showInterstitial;
};

// The gate's answer: true leaves the continuation to the interstitial's close.
std::function<bool(std::function<void()>)> InterstitialGate(const Managers& m) {
    return [gate = m.showInterstitial](std::function<void()> afterClose) {
        return gate && gate(std::move(afterClose));
    };
}

// What the menu, the top bar and the power-up counters need from the table and player data.
UIMenuHooks MenuHooks(GameManager* manager, const Managers& m) {
    UIMenuHooks h;
    h.isAutoPlay = [manager] { return manager->IsAutoPlay(); };
    h.gameState = [manager] { return static_cast<int>(manager->GetGameState()); };
    h.isAutoCompleteShown = [manager] {
        AutoComplete* ac =
            manager->gameController ? manager->gameController->GetAutoComplete() : nullptr;
        return ac && ac->IsShowAutoButton();
    };
    h.isLeftHand = [board = &manager->Board()] { return board->IsLeftHand(); };
    h.isMagicWanbOpen = [settings = m.settings] { return settings->IsMagicWanbOpen(); };
    h.magicWandCount = [player = m.player] { return player->MagicWandCount; };
    h.shuffleCount = [player = m.player] { return player->ShuffleCount; };
    h.addOpenOption = [player = m.player] { player->AddOpenOption(); };
    h.addOpenTheme = [player = m.player] { player->AddOpenTheme(); };
    h.reportOptionClick = [a = m.analytics] {
        if (a) a->OptionClick();
    };
    h.backdropId = [settings = m.settings] { return settings->GetBackdropId(); };
    return h;
}

UITopHooks TopHooks(GameManager* manager) {
    UITopHooks h;
    h.currentScore = [manager]() -> std::optional<UITopScore> {
        if (!manager->Logic()) return std::nullopt;
        GameScore& s = manager->Score();
        return UITopScore{s.GetScore(), s.TimeString(), s.GetStep()};
    };
    h.isLeftHand = [board = &manager->Board()] { return board->IsLeftHand(); };
    // The landscape menu is the same bottom bar: no side room to keep free.
    h.menuLandscapeWidth = [] { return 0.0f; };
    return h;
}

UIStartGameBoxHooks StartBoxHooks(GameManager* manager, const Managers& m) {
    UIStartGameBoxHooks h;
    h.gameState = [manager] { return static_cast<int>(manager->GetGameState()); };
    h.isTodayDailySolved = [player = m.player] {
        const engine::CivilTime today = engine::Now().Local();
        return player->GetDataDaily().Solved(today.year, today.month, today.day);
    };
    h.showInterstitial = InterstitialGate(m);
    h.reportPlayClick = [a = m.analytics](const std::string& name) {
        if (a) a->PlayClick(name);
    };
    return h;
}

UIOptionHooks OptionHooks(const Managers& m) {
    UIOptionHooks h;
    h.isAndroid = false;
    // Leaving stores the game: the app pauses the scene before its last save.
    h.quitGame = [] {
        if (engine::HasCurrent()) engine::Current().Quit();
    };
    h.muteAdSound = [ads = m.ads] {
        if (ads.muteAdSound) ads.muteAdSound();
    };
    h.enableNotifications = m.enableNotifications ? m.enableNotifications : [](bool) {};
    h.reportMagicWandSwitch = [a = m.analytics](bool on) {
        if (a) a->MagicWandOpen(on);
    };
    h.showIntiAfterOption = [ads = m.ads] {
        return ads.showIntiAfterOption ? ads.showIntiAfterOption() : 0;
    };
    h.openOptionCount = [player = m.player] { return player->OpenOption; };
    h.requestInterstitial = [ads = m.ads] {
        if (ads.requestInterstitial) ads.requestInterstitial();
    };
    h.showGiftIcon = [ads = m.ads] {
        if (ads.showGiftIcon) ads.showGiftIcon();
    };
    return h;
}

UIGameCompleteHooks GameCompleteHooks(GameManager* manager, const Managers& m) {
    UIGameCompleteHooks g;
    g.setGameStateUnStart = [manager] {
        if (manager->Logic()) manager->Logic()->SetGameState(GameState::UnStart);
    };
    g.currentGameType = [manager] {
        return manager->Logic() ? static_cast<int>(manager->Logic()->GetGameType()) : 0;
    };
    g.resetGameScore = [manager] { manager->Score().Reset(); };
    g.dailySolved = [player = m.player](const engine::CivilTime& day) {
        return player->GetDataDaily().Solved(day.year, day.month, day.day);
    };
    g.dailySolvedCount = [player = m.player](int year, int month) {
        return player->GetDataDaily().GetCompleteCount(year, month);
    };
    g.dailyStoreScore = [player = m.player](const engine::CivilTime& day, int score) {
        player->GetDataDaily().SetTodayScore(day.year, day.month, day.day, score);
    };
    g.shouldAskRating = [rate = m.rate](int totalWins) {
        return rate && rate->ShowRate(totalWins);
    };
    g.showRating = [](std::function<void()> onClosed) {
        if (!UIRate::Show(onClosed) && onClosed) onClosed();
    };
    g.showInterstitial = InterstitialGate(m);
    g.showGiftIcon = [ads = m.ads] {
        if (ads.showGameCompleteGiftIcon) ads.showGameCompleteGiftIcon();
    };
    g.reportStep = [a = m.analytics](int step) {
        if (a) a->FunnelStep(step);
    };
    return g;
}

UIStatisticsHooks StatisticsHooks(const Managers& m) {
    UIStatisticsHooks h;
    h.statistics = [player = m.player](int difficulty) {
        return player->GetDataStatistics().Get(difficulty);
    };
    h.resetStatistics = [player = m.player] { player->GetDataStatistics().Reset(); };
    return h;
}

// The theme screens show backdrop thumbnails and card pictures.
std::shared_ptr<engine::Sprite> BackdropThumbnail(const std::string& id) {
    return ResManager::LoadBackdropSprite(id);
}
std::shared_ptr<engine::Sprite> CardPicture(const std::string& name) {
    return g_cardSprites.LoadCardSprite(name);
}

UIThemeHooks ThemeHooks(const Managers& m) {
    UIThemeHooks h;
    h.backdropId = [settings = m.settings] { return settings->GetBackdropId(); };
    h.cardBackStyleId = [settings = m.settings] { return settings->GetCardBackStyleId(); };
    h.cardFrontStyleName = [settings = m.settings] {
        return settings->GetCardFrontStyleName(settings->GetCardFrontStyleId());
    };
    h.backdropSprite = BackdropThumbnail;
    h.cardSprite = CardPicture;
    h.showIntiAfterTheme = [ads = m.ads] {
        return ads.showIntiAfterTheme ? ads.showIntiAfterTheme() : 0;
    };
    h.openThemeCount = [player = m.player] { return player->OpenTheme; };
    h.showInterstitial = [ads = m.ads] {
        if (ads.requestInterstitial) ads.requestInterstitial();
    };
    return h;
}

UIBackdropHooks BackdropHooks(const Managers& m) {
    UIBackdropHooks h;
    h.backdropList = [settings = m.settings] { return settings->GetBackdropList(); };
    h.backdropId = [settings = m.settings] { return settings->GetBackdropId(); };
    h.setBackdropId = [settings = m.settings](const std::string& id) {
        settings->SetBackdropId(id);
    };
    h.isAutoBackdrop = [settings = m.settings] { return settings->IsAutoBackdrop(); };
    h.setAutoBackdrop = [settings = m.settings](bool on) { settings->SetAutoBackdrop(on); };
    h.backdropSprite = BackdropThumbnail;
    h.reportThemeClick = [a = m.analytics](const std::string& id, bool changed) {
        if (a) a->ThemeClick(id, changed);
    };
    return h;
}

UICardBackStyleHooks CardBackStyleHooks(const Managers& m) {
    UICardBackStyleHooks h;
    h.cardBackStyleList = [settings = m.settings] { return settings->GetCardBackStyleList(); };
    h.cardBackStyleId = [settings = m.settings] { return settings->GetCardBackStyleId(); };
    h.setCardBackStyleId = [settings = m.settings](const std::string& name) {
        settings->SetCardBackStyleId(name);
    };
    h.cardSprite = CardPicture;
    return h;
}

UICardFrontStyleHooks CardFrontStyleHooks(const Managers& m) {
    UICardFrontStyleHooks h;
    h.cardFrontStyleList = [settings = m.settings] { return settings->GetCardFrontStyleList(); };
    h.cardFrontStyleId = [settings = m.settings] { return settings->GetCardFrontStyleId(); };
    h.setCardFrontStyleId = [settings = m.settings](int style) {
        settings->SetCardFrontStyleId(style);
    };
    h.cardFrontStyleName = [settings = m.settings](int style) {
        return settings->GetCardFrontStyleName(style);
    };
    h.cardSprite = CardPicture;
    return h;
}

// What the daily calendar reads from the daily records of player data.
UIDailyHooks DailyHooks(const Managers& m) {
    UIDailyHooks h;
    h.today = [] { return engine::Now().Local(); };
    h.dayScore = [player = m.player](int year, int month, int day) {
        return player->GetDataDaily().GetScore(year, month, day);
    };
    h.completeCount = [player = m.player](int year, int month) {
        return player->GetDataDaily().GetCompleteCount(year, month);
    };
    h.totalCrown = [player = m.player] { return player->GetDataDaily().totalCrown; };
    h.showingMonth = [player = m.player] {
        const DataDaily& daily = player->GetDataDaily();
        return std::pair{daily.showingYear, daily.showingMonth};
    };
    h.setShowingMonth = [player = m.player](int year, int month) {
        player->GetDataDaily().showingYear = year;
        player->GetDataDaily().showingMonth = month;
    };
    h.showInterstitial = InterstitialGate(m);
    return h;
}

// The rewarded-video funnel of the power-ups ("Click", "Show", "Watch", "Finished", "Close").
std::function<void(const std::string&)> ReportRewardVideoStep(IGameAnalytics* analytics) {
    return [analytics](const std::string& step) {
        if (analytics) analytics->RewardVideoStep(step);
    };
}

// The offer of a power-up for a rewarded video, through the ad layer; without one no video is
// ever ready, so the offer answers that none is available.
UIWatchVideoHooks WatchVideoHooks(const Managers& m) {
    UIWatchVideoHooks h;
    h.isRewardedVideoReady = [ads = m.ads] {
        return ads.isRewardedVideoReady && ads.isRewardedVideoReady();
    };
    h.showRewardedVideo = [ads = m.ads](std::function<void(bool finished)> done) {
        if (ads.showRewardedVideo) ads.showRewardedVideo(std::move(done));
        else if (done) done(false);
    };
    h.addMagicWand = [player = m.player](int count) { player->AddMagicWand(count); };
    h.addShuffle = [player = m.player](int count) { player->AddShuffleCount(count); };
    h.reportStep = ReportRewardVideoStep(m.analytics);
    return h;
}

// The screens the orchestrator and the menu open, each registered with its collaborators.
void RegisterScreens(GameManager* manager, const Managers& m) {
    // Outlives the scene's screens: the registry keeps the factory, and the factory this.
    auto optionSettings = std::make_shared<UIOptionSettingManager>(m.settings);
    UIMenu::RegisterPrefab(MenuHooks(manager, m));
    UITop::RegisterPrefab(TopHooks(manager));
    UIGameComplete::RegisterPrefab(GameCompleteHooks(manager, m));
    UIMessageBox::RegisterPrefabs();
    UIDealNumber::RegisterPrefab();
    UIToast::RegisterPrefab();
    UITipGuideHooks guide;
    guide.reportGuide = [a = m.analytics](int page) {
        if (a) a->Guide(page);
    };
    guide.reportStep = [a = m.analytics](int step) {
        if (a) a->FunnelStep(step);
    };
    UITipGuide::RegisterPrefab(guide);
    ui::RegisterPrefab("Prefabs/UITipGuideItem", [](engine::Node* parent) {
        return UITipGuideItem::Create(parent, {600.0f, 700.0f});
    });
    UIStartGameBox::RegisterPrefab(StartBoxHooks(manager, m));
    ui::RegisterPrefab(std::string("Prefabs/") + UIOption::kAssetName,
                       [optionSettings, hooks = OptionHooks(m)](engine::Node* parent) {
                           return UIOption::Create(parent, optionSettings.get(), hooks);
                       });
    ui::RegisterPrefab(std::string("Prefabs/") + UILanguages::kAssetName,
                       [optionSettings](engine::Node* parent) {
                           return UILanguages::Create(parent, optionSettings.get());
                       });
    UILanguagesItem::RegisterPrefab();
    UIRate::RegisterPrefab(m.rate ? m.rate->hooks : UIRateHooks{});
    UIMoreGameHooks moreGames;
    moreGames.platform = m.ads.storePlatform;
    moreGames.openUrl = [ads = m.ads](const std::string& url) {
        if (ads.openUrl) ads.openUrl(url);
        else KXLog::Warning("No way to open {}", url);
    };
    moreGames.reportClick = [a = m.analytics](const std::string& key) {
        if (a) a->MoreGameClick(key);
    };
    UIMoreGame::RegisterPrefab(moreGames);
    UIStatistics::RegisterPrefab(StatisticsHooks(m));
    UITheme::RegisterPrefab(ThemeHooks(m));
    UIBackdrop::RegisterPrefab(BackdropHooks(m));
    UICardBackStyle::RegisterPrefab(CardBackStyleHooks(m));
    UICardFrontStyle::RegisterPrefab(CardFrontStyleHooks(m));
    UIDaily::RegisterPrefab(DailyHooks(m));
    UIGetMagicWand::RegisterPrefabs();
    UIWatchVideoGetGift::RegisterPrefabs(WatchVideoHooks(m));
}

void WireInterface(GameManager* manager, UIManager* ui, const Managers& m) {
    ShareData* board = &manager->Board();
    GameManagerHooks& h = manager->hooks;
    // The back key closes an open self-promotion view first, then the topmost view; the start
    // box is not on the back stack.
    h.closeTopView = [ui, ads = m.ads] {
        if (ads.closeSelfAdDialog && ads.closeSelfAdDialog()) return true;
        return ui->CloseTop() || ui->Close<UIStartGameBox>();
    };
    h.localize = [i18n = m.i18n](const std::string& key) {
        std::string text = i18n ? i18n->Localize(key) : std::string();
        return text.empty() ? key : text;
    };
    h.showToast = [](const std::string& text) { UIToast::Show(text); };
    // Confirming stores the game, then the desktop app ends (a phone would go to the background).
    h.showQuitDialog = [](const std::string& text, std::function<void()> confirm) {
        UIMessageBox::Show(
            UIMessageBoxStyle::Quit, text,
            [confirm] {
                if (confirm) confirm();
                if (engine::HasCurrent()) engine::Current().Quit();
            },
            nullptr);
    };
    h.showNotice = [](const std::string& text) {
        if (!UIMessageBox::Show(text, nullptr)) KXLog::Warning("No message box for: {}", text);
    };
    h.askToConfirm = [](const std::string& text, std::function<void()> yes) {
        if (!UIMessageBox::Show(UIMessageBoxStyle::YN, text, yes, nullptr)) {
            KXLog::Warning("No message box to ask \"{}\"; going ahead", text);
            if (yes) yes();
        }
    };
    h.openDealNumber = [bus = m.events] {
        UIDealNumber::Show(GameLogic::kMaxDealNumber, [bus](uint32_t number) {
            if (bus) bus->PostMessageData(MsgType::UI_Menu_DealNumber, static_cast<int>(number));
        });
    };
    h.isTyping = [ui] {
        const UIDealNumber* dialog = ui->GetUIView<UIDealNumber>();
        return dialog && dialog->IsActive();
    };
    h.screenOpen = [ui] { return ScreenOverTable(*ui); };
    h.showGameComplete = [ui](const UDGameScore& result) { ui->Show("UIGameComplete", result); };
    h.showFirstOpenGuide = [ui] { ui->Show("UITipGuide", 1); };
    h.openRewardVideo = [ui, report = ReportRewardVideoStep(m.analytics)](RewardType type) {
        report("Click");
        UIWatchVideoGetGift::Show(ui, type);
    };
    h.showMagicWandGift = [ui](const DataGift& gift) { UIGetMagicWand::Show(ui, gift); };
    h.loadCardBack = [settings = m.settings]() -> std::shared_ptr<engine::Sprite> {
        const std::string id = settings->GetCardBackStyleId();
        return id.empty() ? nullptr : g_cardSprites.LoadCardSprite(id);
    };
    h.showMenuAndTop = [ui] {
        ui->Show<UIMenu>();
        ui->Show<UITop>();
    };
    h.randomOtherBackdrop = [backgrounds = m.backgrounds] {
        return backgrounds->RandomBgId().value_or(std::string());
    };
    h.changeUIOrientation = [ui](bool landscape) { ui->ChangeUIOrientation(landscape); };
    h.funnelStep = [a = m.analytics](int step) {
        if (a) a->FunnelStep(step);
    };
    h.playerStep = h.funnelStep;
    // The menu bar, the power-up buttons, the top bar and the winnable mark lie over the table:
    // the slots and columns keep clear of them.
    board->coveringAreas = [ui] {
        std::vector<engine::Rect> areas;
        const UIMenu* menu = ui->GetUIView<UIMenu>();
        if (!menu || !menu->IsActive()) return areas;
        for (const engine::Node* n : {menu->bg_P, menu->bg_L, menu->bannerBgGo,
                                      menu->magicButton ? menu->magicButton->node() : nullptr,
                                      menu->shuffleButton ? menu->shuffleButton->node() : nullptr})
            if (n && n->activeInHierarchy()) areas.push_back(n->WorldRect());
        if (const UITop* top = ui->GetUIView<UITop>(); top && top->IsActive()) {
            const UIWinMark* mark = top->node()->GetComponentInChildren<UIWinMark>();
            for (const engine::Node* n :
                 {top->protrait, top->landspace, mark ? mark->pill : nullptr})
                if (n && n->activeInHierarchy()) areas.push_back(n->WorldRect());
        }
        return areas;
    };
    // The dialogs slide over the table's width and cover the larger side of the screen. The
    // width is the one the window shows, as the table is laid out on it (a window resized after
    // the start shows more or less than the table's reference width).
    ui->gameTableWidth = [board, ui](bool landscape) {
        const engine::Vec2 shown = ui->node()->RectSize();
        if (shown.x > 0 && shown.y > 0 && (shown.x > shown.y) == landscape)
            return std::round(shown.x);
        return static_cast<float>(board->GetGameTableWidth(landscape));
    };
    ui->maxReferenceScreenSize = [board] {
        return static_cast<float>(board->GetMaxReferenceScreenSzie());
    };
    ui->playSound = [](std::string_view name) {
        // The loading cover brings the sound manager up in its turn; until then, silence.
        if (SoundManager::Exists()) SoundManager::Instance()->PlaySound(name);
    };
    // The interface canvas turns with the table.
    manager->canvasList.push_back(ui->node());
    if (engine::Current().resources) RegisterScreens(manager, m);
}

// The card backs the settings offer are the card atlas's back pictures.
// Read from the manifest: the settings only need the names, and decoding the atlas here would
// do it twice (the table loads it when it starts).
std::vector<std::string> CardSpriteNames() {
    if (!engine::HasCurrent() || !engine::Current().resources) return {};
    return engine::Current().resources->SpriteNames(AtlasCardSprites::kCardAtlas);
}

void MakeSoundManager(SettingManager* settings) {
    SoundManager::Create([settings] { return settings->IsPlaySound(); });
}

// The managers, lowest first: the backdrop catalogue before the settings, which take its ids as
// the valid backdrops, while the catalogue reads the chosen one back from the settings.
Managers MakeManagers(const TableSceneOptions& options) {
    Managers m;
    m.enableNotifications = options.enableNotifications;
    m.events = EventManager::Create();
    m.backgrounds = BackgroundManager::Create([] {
        return SettingManager::Exists() ? SettingManager::Instance()->GetBackdropId()
                                        : std::string();
    });
    PlayerHooks playerHooks;
    playerHooks.cardSpriteNames = CardSpriteNames;
    playerHooks.backdropIds = [backgrounds = m.backgrounds] { return backgrounds->GetBgIds(); };
    playerHooks.analytics = options.analyticsEvents;
    m.analytics = options.analytics;
    m.settings = SettingManager::Create(std::move(playerHooks));
    m.remoteConfig = options.remoteConfig;
    m.showInterstitial = options.showInterstitial;
    m.player = PlayerManager::Create(options.remoteConfig);
    m.loginGift = DataLoginGift::Create(m.player);
    m.i18n = I18NManager::Create();
    BackdropLoader::Create();
    DataSaveHelper::Create();
    // The rating state: the ad library's rate controller when the app wired one, else the
    // stored record itself; the stars go to analytics.
    m.ads = options.ads;
    UIRateHooks rateHooks =
        options.ads.rateHooks.isRated ? options.ads.rateHooks : RateCtrlSaveDate::Hooks();
    if (IGameAnalytics* a = options.analytics)
        rateHooks.reportStars = [a](int stars) { a->RateStar(stars); };
    if (!rateHooks.remoteString)
        rateHooks.remoteString = [remote = options.remoteConfig](const std::string& key) {
            return remote ? remote->GetString(key, "") : std::string();
        };
    m.rate = RateManager::Create(std::move(rateHooks));
    // The sound and the deal library are brought up by the loading cover when there is one.
    if (!options.withLoadingScreen) MakeSoundManager(m.settings);
    return m;
}

// Keyboard play on the table, sharing the keys with the interface's ring.
KeyboardPlay* AddKeyboardPlay(const TableScene& scene) {
    auto* keys = scene.sceneNode->AddComponent<KeyboardPlay>();
    keys->controller = scene.controller;
    keys->takesInput = [manager = scene.manager] { return manager->TakesInput(); };
    if (scene.ui) {
        if (auto* focus = scene.ui->node()->GetComponent<UIFocus>()) {
            keys->focus = focus;
            focus->keyTakenElsewhere = [keys](const engine::KeyEvent& k) {
                return keys->TakesKey(k);
            };
        }
    }
    scene.manager->hooks.putBackHeldRun = [keys] { return keys->PutBack(); };
    return keys;
}

// The demo at the table behind the D key.
TableDemo* AddDemo(const TableScene& scene) {
    auto* demo = scene.sceneNode->AddComponent<TableDemo>();
    demo->board = scene.board;
    GameManager* manager = scene.manager;
    demo->inPlay = [manager] {
        const GameLogic* logic = manager->Logic();
        return logic && logic->IsGamePlayStete() && !logic->IsWin();
    };
    demo->showToast = [manager](const std::string& key) {
        const GameManagerHooks& h = manager->hooks;
        if (h.showToast) h.showToast(h.localize ? h.localize(key) : key);
    };
    manager->hooks.playDemo = [demo] { demo->Begin(); };
    manager->hooks.stopDemoOnInput = [demo] { return demo->StopOnPlayerInput(); };
    return demo;
}

// The table starts in the first frame; the ad library after it, so the table hears its notices.
engine::Routine StartSdkAfterFirstFrame(std::function<void()> initSdk) {
    co_await engine::NextFrame();
    initSdk();
}

}  // namespace

TableScene BuildTableScene(const TableSceneOptions& options) {
    engine::Engine& eng = engine::Current();
    TableScene scene;
    auto board = std::make_unique<ShareData>();
    scene.board = board.get();
    board->cardSprites = &g_cardSprites;
    board->sound = &g_sound;
    const Managers managers = MakeManagers(options);

    const float refW = static_cast<float>(board->GetReferenceScreenWidth());
    const float refH = static_cast<float>(board->GetReferenceScreenHeight());
    scene.canvas = eng.CreateCanvas("GameCanvas", {refW, refH}, 0.5f, 0);

    engine::Node* sceneNode = Stretch(scene.canvas->node()->AddChild("GameScene"));
    scene.sceneNode = sceneNode;
    // The table's own background catches presses that hit no card (the empty stock, the felt).
    auto* felt = sceneNode->AddComponent<engine::Image>();
    felt->color = engine::Color::Clear();

    Container(sceneNode, GameController::kTableTag);
    Container(sceneNode, GameController::kMoveParentTag);
    Container(sceneNode, GameController::kHintParentTag);
    Container(sceneNode, GameController::kShuffleParentTag);

    engine::Node* mask = Stretch(sceneNode->AddChild("TouchMask"));
    mask->AddComponent<engine::Image>()->color = engine::Color::Clear();
    mask->AddComponent<TouchSwallow>();
    mask->SetActive(false);
    scene.touchMask = mask;

    scene.controller = sceneNode->AddComponent<GameController>(std::move(board));
    AddBackdrop(sceneNode, scene.controller);
    scene.manager = sceneNode->AddComponent<GameManager>(
        *scene.board, static_cast<const GameManagerServices&>(managers));
    scene.controller->play = scene.manager;
    scene.manager->gameController = scene.controller;
    scene.manager->touchMaskGo = mask;
    scene.manager->canvasList = {scene.canvas->node()};
    scene.manager->panelTrans = sceneNode;
    auto* follower = sceneNode->AddComponent<WindowShapeFollower>();
    follower->manager = scene.manager;
    auto* watcher = sceneNode->AddComponent<DeviceOrientationChange>();
    watcher->OnResolutionChange.AddListener(
        [follower](float w, float h) { follower->OnResolutionChange(w, h); });
    watcher->OnOrientationChange.AddListener(
        [manager = scene.manager](engine::DeviceOrientation d) {
            manager->OnDeviceOrientationChange(d);
        });

    if (options.withInterface) {
        scene.ui = UIManager::Create(nullptr, 10);
        WireInterface(scene.manager, scene.ui, managers);
    }
    scene.solverHelp = sceneNode->AddComponent<SolverAtTable>();
    scene.solverHelp->manager = scene.manager;
    scene.solverHelp->settings = managers.settings;
    scene.solverHelp->ui = scene.ui;
    scene.keys = AddKeyboardPlay(scene);
    scene.demo = AddDemo(scene);
    if (options.withLoadingScreen) {
        engine::Canvas* cover = eng.CreateCanvas("LoadingCanvas", {refW, refH}, 0.5f, 100);
        scene.loading = UILoadingScene::Create(cover->node());
        // The settings and player data exist already (the table's start-up reads them); the
        // sound and the deal library come up in their steps.
        scene.loading->steps.createSoundManager = [settings = managers.settings] {
            MakeSoundManager(settings);
        };
        scene.loading->steps.createSettingManager = [] {};
        scene.loading->steps.createPlayerManager = [] {};
        scene.loading->steps.createLevelManager = [] { LevelManager::Create(); };
        scene.loading->steps.reportLoaded = [a = options.analytics] {
            if (!a) return;
            a->FunnelStep(1);
            a->FunnelStep(2);
        };
        scene.loading->steps.initSdk = options.initSdk;
        scene.manager->uiLoadingScene = scene.loading;
    } else if (options.initSdk) {
        engine::StartRoutine(StartSdkAfterFirstFrame(options.initSdk), sceneNode);
    }

    scene.manager->dealSource = options.dealSource;
    scene.manager->winningDealRule = options.winningDealRule;
    KXLog::Info("Table scene built ({}x{} reference)", refW, refH);
    return scene;
}
