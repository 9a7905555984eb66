#include "play/table_scene.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "play/level_manager.h"
#include "player/player_hooks.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "presentation/background_manager.h"
#include "presentation/i18n_manager.h"
#include "presentation/res_manager.h"
#include "presentation/sound_manager.h"
#include "table/auto_complete.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "ui/ui_game_complete.h"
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
#include "ui/ui_tip_guide.h"
#include "ui/ui_toast.h"
#include "ui/ui_top.h"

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

// Table sounds through the sound manager, once it exists.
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
// landscape), once the size has stayed put for a moment, so a drag of the window's edge lays
// the table out once at the size it ends at.
class WindowShapeFollower : public engine::Component {
public:
    static constexpr float kSettleSeconds = 0.3f;
    GameManager* manager = nullptr;

    void Update(float dt) override {
        const engine::Screen& screen = engine::Current().GetScreen();
        if (!manager || screen.width() <= 0 || screen.height() <= 0) return;
        if (screen.width() != width_ || screen.height() != height_) {
            width_ = screen.width();
            height_ = screen.height();
            quiet_ = 0.0f;
            return;
        }
        quiet_ += dt;
        const bool landscape = width_ > height_;
        if (quiet_ < kSettleSeconds || landscape == manager->isLandscape) return;
        if (manager->isChangeOrientation) return;
        KXLog::Info("The window is now {}x{}: the table turns to {}", width_, height_,
                    landscape ? "landscape" : "portrait");
        manager->ChangeOrientation(landscape);
    }

private:
    int width_ = 0;
    int height_ = 0;
    float quiet_ = 0.0f;
};

PlayerManager* Player() { return engine::HasCurrent() ? PlayerManager::Instance() : nullptr; }
SettingManager* Settings() { return engine::HasCurrent() ? SettingManager::Instance() : nullptr; }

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
    engine::Node* fade = Stretch(bg->AddChild("GameBgFadeRawImage"));
    fade->tag = UIMenu::kBgFadeRawImageTag;
    auto* fadeRaw = fade->AddComponent<engine::RawImage>();
    fadeRaw->color = engine::Color::Clear();
    fadeRaw->raycastTarget = false;
    fade->SetActive(false);
    engine::Node* tap = Stretch(bg->AddChild("GameBgImage"));
    tap->tag = UIMenu::kBgImageTag;
    tap->AddComponent<engine::Image>()->color = engine::Color::Clear();
    tap->AddComponent<FeltPress>()->controller = controller;
    tap->AddComponent<engine::Button>();
}

// The screens the menu opens and the answers they need from player data and the game.
void WireScreens(GameManager* manager) {
    UIOption::settings = &UIOptionSettingManager::Shared();
    RateManager::Instance();

    UIStartGameBox::hooks.gameState = [manager] {
        return static_cast<int>(manager->GetGameState());
    };
    UIStartGameBox::hooks.isTodayDailySolved = [] {
        PlayerManager* player = Player();
        if (!player) return false;
        const engine::CivilTime today = engine::Now().Local();
        return player->GetDataDaily().Solved(today.year, today.month, today.day);
    };
    UIStartGameBox::hooks.showInterstitial = [](std::function<void()>) { return false; };
    UIStartGameBox::hooks.reportPlayClick = [](const std::string&) {};

    UIOption::hooks.isAndroid = false;
    // Leaving stores the game: the app pauses the scene before its last save.
    UIOption::hooks.quitGame = [] {
        if (engine::HasCurrent()) engine::Current().Quit();
    };
    UIOption::hooks.muteAdSound = [] {};
    UIOption::hooks.enableNotifications = [](bool) {};
    UIOption::hooks.reportMagicWandSwitch = [](bool) {};
    UIOption::hooks.showIntiAfterOption = [] { return 0; };
    UIOption::hooks.openOptionCount = [] {
        PlayerManager* player = Player();
        return player ? player->OpenOption : 0;
    };
    UIOption::hooks.requestInterstitial = [] {};
    UIOption::hooks.showGiftIcon = [] {};

    UIMenu::hooks.addOpenOption = [] {
        if (PlayerManager* player = Player()) player->AddOpenOption();
    };
    UIMenu::hooks.addOpenTheme = [] {
        if (PlayerManager* player = Player()) player->AddOpenTheme();
    };
    UIMenu::hooks.reportOptionClick = [] {};
    UIMenu::hooks.backdropId = [] {
        SettingManager* settings = Settings();
        return settings ? settings->GetBackdropId() : std::string();
    };
    // The landscape menu is the same bottom bar: no side room to keep free.
    UITop::hooks.menuLandscapeWidth = [] { return 0.0f; };

    UIGameCompleteHooks& g = UIGameComplete::hooks;
    g.setGameStateUnStart = [manager] {
        if (manager->Logic()) manager->Logic()->SetGameState(GameState::UnStart);
    };
    g.currentGameType = [manager] {
        return manager->Logic() ? static_cast<int>(manager->Logic()->GetGameType()) : 0;
    };
    g.resetGameScore = [manager] { manager->Score().Reset(); };
    g.dailySolved = [](const engine::CivilTime& day) {
        PlayerManager* player = Player();
        return player && player->GetDataDaily().Solved(day.year, day.month, day.day);
    };
    g.dailySolvedCount = [](int year, int month) {
        PlayerManager* player = Player();
        return player ? player->GetDataDaily().GetCompleteCount(year, month) : 0;
    };
    g.dailyStoreScore = [](const engine::CivilTime& day, int score) {
        if (PlayerManager* player = Player())
            player->GetDataDaily().SetTodayScore(day.year, day.month, day.day, score);
    };
    g.shouldAskRating = [](int totalWins) {
        RateManager* rate = RateManager::Instance();
        return rate && rate->on && rate->ShowRate(totalWins);
    };
    g.showRating = [](std::function<void()> onClosed) {
        if (!UIRate::Show(onClosed) && onClosed) onClosed();
    };
    g.showInterstitial = [](std::function<void()>) { return false; };
}

void WireInterface(GameManager* manager, UIManager* ui) {
    GameManagerHooks& h = manager->hooks;
    // The back key closes the topmost view; the start box is not on the back stack.
    h.closeTopView = [] {
        UIManager* views = UIManager::Instance();
        return views && (views->CloseTop() || views->Close<UIStartGameBox>());
    };
    h.localize = [](const std::string& key) {
        std::string text =
            I18NManager::Exists() ? I18NManager::Instance()->Localize(key) : std::string();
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
    h.showGameComplete = [](const UDGameScore& result) {
        if (UIManager::Instance()) UIManager::Instance()->Show("UIGameComplete", result);
    };
    h.showFirstOpenGuide = [] {
        if (UIManager::Instance()) UIManager::Instance()->Show("UITipGuide", 1);
    };
    h.loadCardBack = []() -> std::shared_ptr<engine::Sprite> {
        SettingManager* settings = engine::HasCurrent() ? SettingManager::Instance() : nullptr;
        if (!settings) return nullptr;
        const std::string id = settings->GetCardBackStyleId();
        return id.empty() ? nullptr : g_cardSprites.LoadCardSprite(id);
    };
    h.showMenuAndTop = [] {
        if (!UIManager::Instance()) return;
        UIManager::Instance()->Show<UIMenu>();
        UIManager::Instance()->Show<UITop>();
    };
    h.randomOtherBackdrop = [] {
        return BackgroundManager::Instance()->RandomBgId().value_or(std::string());
    };
    // The dialogs slide over the table's width and cover the larger side of the screen.
    ui->gameTableWidth = [](bool landscape) {
        return static_cast<float>(ShareData::GetGameTableWidth(landscape));
    };
    ui->maxReferenceScreenSize = [] {
        return static_cast<float>(ShareData::GetMaxReferenceScreenSzie());
    };
    // The interface canvas turns with the table.
    manager->canvasList.push_back(ui->node());
    WireScreens(manager);

    // What the menu and the top bar ask about the game on the table.
    UIMenu::hooks.isAutoPlay = [manager] { return manager->IsAutoPlay(); };
    UIMenu::hooks.gameState = [manager] { return static_cast<int>(manager->GetGameState()); };
    UIMenu::hooks.isAutoCompleteShown = [manager] {
        AutoComplete* ac =
            manager->gameController ? manager->gameController->GetAutoComplete() : nullptr;
        return ac && ac->IsShowAutoButton();
    };
    UIMenu::hooks.isLeftHand = [] { return ShareData::IsLeftHand(); };
    UIMenu::hooks.isMagicWanbOpen = [] {
        return !engine::HasCurrent() || SettingManager::Instance()->IsMagicWanbOpen();
    };
    UIMenu::hooks.magicWandCount = [] {
        return engine::HasCurrent() ? PlayerManager::Instance()->MagicWandCount : 0;
    };
    UIMenu::hooks.shuffleCount = [] {
        return engine::HasCurrent() ? PlayerManager::Instance()->ShuffleCount : 0;
    };
    UITop::hooks.currentScore = [manager]() -> std::optional<UITopScore> {
        if (!manager->Logic()) return std::nullopt;
        GameScore& s = manager->Score();
        return UITopScore{s.GetScore(), s.TimeString(), s.GetStep()};
    };
    UITop::hooks.isLeftHand = [] { return ShareData::IsLeftHand(); };
}

}  // namespace

TableScene BuildTableScene(const TableSceneOptions& options) {
    engine::Engine& eng = engine::Current();
    TableScene scene;
    ShareData::cardSprites = &g_cardSprites;
    ShareData::sound = &g_sound;
    // The card backs the settings offer are the card atlas's back pictures.
    if (!PlayerHooks::cardSpriteNames)
        PlayerHooks::cardSpriteNames = [] {
            std::vector<std::string> names;
            if (engine::HasCurrent() && engine::Current().resources)
                for (const auto& s : ResManager::LoadAll(AtlasCardSprites::kCardAtlas))
                    if (s) names.push_back(s->name);
            return names;
        };

    // The backdrop catalogue first: the settings take its ids as the valid backdrops, and the
    // catalogue reads the chosen one back from the settings.
    BackgroundManager::Instance();
    if (!PlayerHooks::backdropIds)
        PlayerHooks::backdropIds = [] { return BackgroundManager::Instance()->GetBgIds(); };
    BackgroundManager::SetCurrentBgIdSource([] {
        SettingManager* settings = Settings();
        return settings ? settings->GetBackdropId() : std::string();
    });
    SoundManager::SetSoundSwitch([] {
        SettingManager* settings = Settings();
        return !settings || settings->IsPlaySound();
    });

    const float refW = static_cast<float>(ShareData::GetReferenceScreenWidth());
    const float refH = static_cast<float>(ShareData::GetReferenceScreenHeight());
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

    scene.controller = sceneNode->AddComponent<GameController>();
    AddBackdrop(sceneNode, scene.controller);
    scene.manager = sceneNode->AddComponent<GameManager>();
    scene.controller->play = scene.manager;
    scene.manager->gameController = scene.controller;
    scene.manager->touchMaskGo = mask;
    scene.manager->canvasList = {scene.canvas->node()};
    sceneNode->AddComponent<WindowShapeFollower>()->manager = scene.manager;

    if (options.withInterface) {
        // The screens the orchestrator opens (each registration needs the engine's resources).
        if (eng.resources) {
            UIMenu::RegisterPrefab();
            UITop::RegisterPrefab();
            UIGameComplete::RegisterPrefab();
            UIMessageBox::RegisterPrefabs();
            UIToast::RegisterPrefab();
            UITipGuide::RegisterPrefab();
            ui::RegisterPrefab("Prefabs/UITipGuideItem", [](engine::Node* parent) {
                return UITipGuideItem::Create(parent, {600.0f, 700.0f});
            });
            UIStartGameBox::RegisterPrefab();
            UIOption::RegisterPrefab();
            UILanguages::RegisterPrefab();
            UIRate::RegisterPrefab();
            UIMoreGame::RegisterPrefab();
        }
        scene.ui = UIManager::Create(nullptr, 10);
        WireInterface(scene.manager, scene.ui);
    }
    if (options.withLoadingScreen) {
        engine::Canvas* cover = eng.CreateCanvas("LoadingCanvas", {refW, refH}, 0.5f, 100);
        scene.loading = UILoadingScene::Create(cover->node());
        scene.loading->steps.createSoundManager = [] { SoundManager::Instance(); };
        scene.loading->steps.createSettingManager = [] { SettingManager::Instance(); };
        scene.loading->steps.createPlayerManager = [] { PlayerManager::Instance(); };
        scene.loading->steps.createLevelManager = [] { LevelManager::Instance(); };
        scene.manager->uiLoadingScene = scene.loading;
    }

    scene.manager->dealSource = options.dealSource;
    scene.manager->winningDealRule = options.winningDealRule;
    KXLog::Info("Table scene built ({}x{} reference)", refW, refH);
    return scene;
}
