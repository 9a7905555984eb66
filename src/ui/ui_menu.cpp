/*
 * Builds the bottom menu as a node tree in code, then keeps it in step with the game through hooks
 * and bus messages. Create assembles an inactive tree and links its parts to one another; Init
 * subscribes to the bus and wires the power-up clicks; Layout places the parts for the current
 * orientation; Active finds the scene's background images and starts the backdrop. Stock counts
 * and settings are not cached here: each refresh asks the hooks again. Power-up presses leave as
 * bus messages.
 */
#include "ui/ui_menu.h"

#include "engine/engine.h"
#include "engine/tween.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "presentation/backdrop_loader.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_menu_portrait.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Vec2;

// Five buttons of 120 take 600 of these 680 units. Their actual places come from the position
// tables of UIMenuPortrait.
constexpr Vec2 kBarSize{680.0f, 110.0f};
constexpr Vec2 kBarButtonSize{120.0f, 110.0f};
constexpr float kBannerHeight = 130.0f;
constexpr Vec2 kPowerUpSize{96.0f, 96.0f};
constexpr Vec2 kAutoCompleteSize{300.0f, 78.0f};
constexpr float kAutoCompleteY = 215.0f;
// Power-up buttons inside their group: a column above the bar in portrait, a row beside it
// in landscape.
constexpr Vec2 kWandPortrait{0.0f, 192.0f};
// 304 - 192 puts the two positions 112 apart; with buttons 96 high that leaves a gap of 16. In
// landscape they are 115 apart, which leaves 19.
constexpr Vec2 kShufflePortrait{0.0f, 304.0f};
constexpr Vec2 kWandLandscape{0.0f, 25.0f};
constexpr Vec2 kShuffleLandscape{115.0f, 25.0f};
constexpr engine::Color kBannerColor = engine::Color::FromRGBA8(14, 18, 24, 240);
constexpr engine::Color kBarColor = engine::Color::FromRGBA8(16, 20, 26, 200);

// Anchored to the bottom centre of a parent whose pivot is there too, so that the local
// position and the anchored position are the same numbers.
void BottomCentre(engine::Node* node, Vec2 pivot = {0.5f, 0.0f}) {
    node->anchorMin = node->anchorMax = {0.5f, 0.0f};
    // The default pivot makes a node grow upwards from its position. A pivot of {0.5, 0.5} places
    // it by its centre instead: the auto-complete button at y 215 with height 78 then covers 176
    // to 254.
    node->pivot = pivot;
}

// A strip along the bottom of the parent's width: `bottom` up from the parent's bottom edge.
engine::Node* Strip(engine::Node* parent, const char* name, float bottom, float height,
                    std::string_view sprite, engine::Color fallback) {
    engine::Node* node = parent->AddChild(name);
    BottomCentre(node);
    // Wider than any window: the bar runs under the whole bottom edge in either orientation.
    node->sizeDelta = {4000.0f, height};
    node->anchoredPosition = {0.0f, bottom};
    engine::Image* image = ui::AddImage(node, sprite, fallback);
    // White leaves the picture's own colours untinted. The fallback colour is kept just for a
    // strip that has no sprite.
    if (image->sprite) image->color = engine::Color::White();
    // Catches the pointer, so a press between two buttons does not reach a card under the bar.
    image->raycastTarget = true;
    return node;
}

// Returns the button and hands its counter text back through `counter`, which is written without a
// check and so must not be null.
engine::Button* PowerUpButton(engine::Node* parent, const char* name, std::string_view icon,
                              engine::Text** counter) {
    engine::Node* node = parent->AddChild(name);
    node->SetSize(kPowerUpSize);
    ui::AddImage(node, "Button-Blue", ui::palette::kButton);
    auto* button = node->AddComponent<engine::Button>();
    engine::Node* iconNode = node->AddChild("Icon");
    iconNode->SetSize({64.0f, 64.0f});
    engine::Image* image = ui::AddImage(iconNode, icon, ui::palette::kButton);
    // The icon lets the pointer through, so the press belongs to the button's own image behind it.
    image->raycastTarget = false;
    image->preserveAspect = true;
    *counter = ui::menukit::MakeCounter(node);
    return button;
}

}  // namespace

UIMenu* UIMenu::Create(engine::Node* parent, UIMenuHooks collaborators) {
    using ui::menukit::MakeIconButton;
    using ui::menukit::Tr;
    engine::Node* root = parent->AddChild("UIMenu");
    // A line along the bottom edge: parts are placed up from it.
    root->anchorMin = {0.0f, 0.0f};
    root->anchorMax = {1.0f, 0.0f};
    root->pivot = {0.5f, 0.0f};
    root->sizeDelta = {0.0f, 0.0f};
    root->anchoredPosition = {0.0f, 0.0f};
    // The root is inactive before any component is added, so the menu stays hidden while it is
    // half built.
    root->SetActive(false);

    auto* menu = root->AddComponent<UIMenu>();
    menu->hooks = std::move(collaborators);
    engine::Node* portrait = root->AddChild("Portrait");
    BottomCentre(portrait);
    portrait->SetSize({720.0f, 300.0f});
    menu->portraitTrans = portrait;

    engine::Node* bar = portrait->AddChild("Buttons");
    BottomCentre(bar);
    bar->SetSize(kBarSize);
    bar->anchoredPosition = {0.0f, UIMenuPortrait::kBarShownY};
    menu->buttonsGo = bar;
    // Measured from the bar's bottom edge, this strip runs from -30 to 140 (-30 + 170) and the
    // landscape one to 145, so both reach past the 110 high bar. Layout shows one of the two at a
    // time.
    menu->bg_P = Strip(bar, "Bg_P", -30.0f, 170.0f, "Menu-Bar", kBarColor);
    menu->bg_L = Strip(bar, "Bg_L", -30.0f, 175.0f, "Menu-Bar", kBarColor);

    auto* buttons = bar->AddComponent<UIMenuButtons>();
    buttons->menu = menu;
    menu->menuButtons = buttons;
    auto* portraitMenu = portrait->AddComponent<UIMenuPortrait>();
    menu->menuPortrait = portraitMenu;
    portraitMenu->buttonsGo = bar;
    portraitMenu->view = menu;
    // Reads the hook at every call instead of storing the answer, so a changed setting counts at
    // the next LayoutMenuButtons. It must be set before the first layout below.
    portraitMenu->isLeftHand = [menu] { return menu->IsLeftHand(); };

    // Bar order, left to right for right-handed players: the screens at the far side, the
    // start button in the middle, hint and undo under the playing thumb.
    struct BarButton {
        const char* name;
        const char* icon;
        const char* key;
        const char* caption;
        // A pointer to member, so that one loop can build each button and also store it in the
        // matching field of UIMenuButtons.
        engine::Button* UIMenuButtons::*slot;
    };
    const BarButton barButtons[] = {
        {"SettingButton", "Icon-Settings", "menu.setting", "Settings",
         &UIMenuButtons::settingButton},
        {"ThemeButton", "Icon-Theme", "menu.theme", "Theme", &UIMenuButtons::themeButton},
        {"StartButton", "Icon-Start", "menu.start", "Start", &UIMenuButtons::startButton},
        {"HintButton", "Icon-Hint", "menu.hint", "Hint", &UIMenuButtons::hitButton},
        {"UndoButton", "Icon-Undo", "menu.undo", "Undo", &UIMenuButtons::undoButton},
    };
    for (const BarButton& b : barButtons) {
        engine::Button* button =
            MakeIconButton(bar, b.name, b.icon, Tr(b.key, b.caption), kBarButtonSize);
        buttons->*(b.slot) = button;
        // The order of insertion is the index LayoutMenuButtons uses in its position tables, so
        // moving an entry of barButtons moves that button on the screen.
        portraitMenu->buttonsRight.push_back(button->node());
    }
    // Works only after the loop, which sets startButton. "Icon" is the child name MakeIconButton
    // gives; pulsing that child leaves the caption and the touch area at their size.
    portraitMenu->startAnim = buttons->startButton->node()->Find("Icon");
    portraitMenu->LayoutMenuButtons();

    // Auto-complete: a wide orange button above the bar, shown while the table offers it.
    engine::Button* autoComplete =
        ui::MakeButton(portrait, "AutoCompleteButton", "", kAutoCompleteSize, {}, "Button-Orange");
    engine::Node* autoNode = autoComplete->node();
    BottomCentre(autoNode, {0.5f, 0.5f});
    autoNode->anchoredPosition = {0.0f, kAutoCompleteY};
    // Without the sprite the button is painted orange, so it still stands out from the others.
    if (!autoNode->GetComponent<engine::Image>()->sprite)
        autoNode->GetComponent<engine::Image>()->color = engine::Color::FromRGBA8(240, 138, 28);
    engine::Node* autoIcon = autoNode->AddChild("Icon");
    autoIcon->SetSize({52.0f, 52.0f});
    // The icon is 52 wide and covers x -132 to -80; the label's 220 wide box at x 26 covers -84 to
    // 136. Both stay inside the button's half width of 150.
    autoIcon->anchoredPosition = {-106.0f, 0.0f};
    ui::AddImage(autoIcon, "Icon-AutoComplete", ui::palette::kLabel)->raycastTarget = false;
    engine::Text* autoLabel =
        ui::menukit::MakeText(autoNode, "Label", Tr("menu.autoComplete", "Auto-complete"),
                              {220.0f, 60.0f}, 30, ui::palette::kLabel, true);
    autoLabel->node()->anchoredPosition = {26.0f, 0.0f};
    autoNode->SetActive(false);
    portraitMenu->autoCompleteButton = autoComplete;

    // The banner backing is drawn over the bar, which slides away behind it.
    menu->bannerBgGo = Strip(root, "BannerBg", 0.0f, kBannerHeight, "", kBannerColor);

    engine::Node* magic = root->AddChild("Magic");
    // A group without size of its own, which serves as the origin for both buttons. Its parent's
    // pivot is also at the bottom centre, which lets Layout set the anchored position and the
    // slide move the local position with the same numbers.
    BottomCentre(magic, {0.5f, 0.5f});
    magic->SetSize({0.0f, 0.0f});
    menu->magicWanbGo = magic;
    menu->magicRectTrans = magic;
    // The slide of UIMenuPortrait moves this node together with the bar, although it lies outside
    // the "Portrait" branch.
    portraitMenu->magicGo = magic;
    menu->magicButton = PowerUpButton(magic, "MagicButton", "Icon-MagicWand", &menu->magicText);
    menu->shuffleButton = PowerUpButton(magic, "ShuffleButton", "Icon-Shuffle", &menu->shuffleText);
    return menu;
}

bool UIMenu::RegisterPrefab(UIMenuHooks collaborators) {
    // The hooks are kept inside the factory and copied for each menu it creates, so whatever they
    // capture must stay valid as long as the registration can be used.
    return ui::RegisterPrefab(kPrefabPath,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators)->node();
                              });
}

// A second call returns at once when handlers are already registered. Without that guard each
// message would be handled twice and one click on a power-up would post two messages.
void UIMenu::Init() {
    if (!listeners_.empty()) return;
    listeners_.Add(MsgType::UI_Backdrop_Changed, [this](const Message& m) {
        const bool fade = m.Get<bool>(false);
        KXLog::Debug("HandleBackdropChanged: {}", fade);
        UpdateBackdrop(fade);
    });
    listeners_.Add(MsgType::UI_Setting_LeftHand_Changed, [this](const Message&) {
        // The bar is laid out again at once, with the hand setting read afresh through isLeftHand.
        if (menuPortrait) menuPortrait->LayoutMenuButtons();
    });
    listeners_.Add(MsgType::Game_ShowAutoComplete, [this](const Message& m) {
        if (menuPortrait) menuPortrait->ShowAutoComplete(m.Get<bool>(false));
    });
    listeners_.Add(MsgType::Game_StateChange, [this](const Message& m) {
        // The message carries the new state as an int; state 0 starts the pulse and any other
        // value stops it.
        if (menuPortrait) menuPortrait->ShowStartAnim(m.Get<int>(0));
    });
    listeners_.Add(MsgType::UI_MagicWand_Refresh,
                   [this](const Message&) { HandleMagicWandRefresh(); });
    if (magicButton) magicButton->onClick.AddListener([this] { OnMagicButtonClick(); });
    if (shuffleButton) shuffleButton->onClick.AddListener([this] { OnShuffleButtonClick(); });
}

// The handlers capture this, so they have to leave the bus before the menu is gone.
void UIMenu::OnDestroy() { listeners_.Clear(); }

void UIMenu::Refresh() { RefreshCounters(); }

// 3 gives "3"; 0 and negative counts both give "+".
std::string UIMenu::CounterText(int count) { return count > 0 ? std::to_string(count) : "+"; }

void UIMenu::RefreshCounters() {
    // An empty hook counts as 0 and so shows "+".
    if (magicText) magicText->text = CounterText(hooks.magicWandCount ? hooks.magicWandCount() : 0);
    if (shuffleText) shuffleText->text = CounterText(hooks.shuffleCount ? hooks.shuffleCount() : 0);
}

void UIMenu::HandleMagicWandRefresh() {
    // The shuffle button is a child of the same group, so this one setting shows or hides both
    // power-ups.
    if (magicWanbGo) magicWanbGo->SetActive(IsMagicWanbOpen());
    RefreshCounters();
}

void UIMenu::ArrangePowerUps() {
    // The counters sit on the corner that faces the table: the group hugs the right edge in
    // portrait and stands beside the bar in landscape.
    for (engine::Text* counter : {magicText, shuffleText}) {
        if (!counter) continue;
        // MakeCounter returns the text inside the bubble, so the node to move is the text's
        // parent.
        engine::Node* bubble = counter->node()->parent();
        // In portrait the anchor is the button's top left corner with an inset of (4, -4); in
        // landscape it is the top right corner with (-4, -4).
        bubble->anchorMin = bubble->anchorMax = {isLandscape ? 1.0f : 0.0f, 1.0f};
        bubble->anchoredPosition = {isLandscape ? -4.0f : 4.0f, -4.0f};
    }
    if (magicButton)
        magicButton->node()->anchoredPosition = isLandscape ? kWandLandscape : kWandPortrait;
    if (shuffleButton)
        shuffleButton->node()->anchoredPosition =
            isLandscape ? kShuffleLandscape : kShufflePortrait;
}

void UIMenu::Layout() {
    if (portraitTrans) portraitTrans->SetActive(true);
    // Hidden through the setting, the group still gets its position below, so it is in place when
    // HandleMagicWandRefresh turns it on.
    if (magicWanbGo) magicWanbGo->SetActive(IsMagicWanbOpen());
    if (menuPortrait) {
        // Set directly: on the first show the menu is laid out before it is active.
        if (menuPortrait->autoCompleteButton)
            menuPortrait->autoCompleteButton->node()->SetActive(hooks.isAutoCompleteShown &&
                                                                hooks.isAutoCompleteShown());
        // Starts or stops the pulse from the state as it is now, since a Game_StateChange may have
        // been posted before this menu was listening.
        menuPortrait->ShowStartAnim(GameState());
    }
    // In portrait the group sits at (300, 160), so the wand at (0, 192) inside it ends up 352
    // above the bottom edge.
    if (magicRectTrans)
        magicRectTrans->anchoredPosition = isLandscape ? kMagicLandscapePos : kMagicPortraitPos;
    // In portrait the whole menu part is raised by 130, the same height as the banner backing
    // below it.
    if (portraitTrans)
        portraitTrans->anchoredPosition =
            isLandscape ? kPortraitLandscapePos : kPortraitPortraitPos;
    ArrangePowerUps();
    if (bg_P) bg_P->SetActive(!isLandscape);
    if (bannerBgGo) bannerBgGo->SetActive(!isLandscape);
    if (bg_L) bg_L->SetActive(isLandscape);
}

void UIMenu::Active() {
    auto rawImageTagged = [](const char* tag) -> engine::RawImage* {
        engine::Node* found = engine::FindWithTag(tag);
        return found ? found->GetComponent<engine::RawImage>() : nullptr;
    };
    // Looked up at every show, and null when the tag or the component is absent; UpdateBackdrop
    // checks for that.
    bgRawImage = rawImageTagged(kBgRawImageTag);
    bgFadeRawImage = rawImageTagged(kBgFadeRawImageTag);
    if (engine::Node* touch = engine::FindWithTag(kBgImageTag)) {
        auto* button = touch->GetComponent<engine::Button>();
        if (!button) button = touch->AddComponent<engine::Button>();
        // Active runs at each show. Without this removal the handlers would pile up, and two of
        // them would slide the bar away and back on one tap.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { OnBgClick(); });
    }
    // Has to follow the lookups above, because it works on the images they found.
    UpdateBackdrop(false);
    UIView::Active();
}

void UIMenu::OnBgClick() {
    if (!menuPortrait) return;
    // Toggles the flag of UIMenuPortrait, which UI_Menu_State messages change too, and then copies
    // the result here.
    menuPortrait->SetMenuState(!menuPortrait->showMenu);
    showMenu = menuPortrait->showMenu;
}

void UIMenu::OnMagicButtonClick() { ui::menukit::Post(MsgType::UI_MagicWand_Use); }

void UIMenu::OnShuffleButtonClick() { ui::menukit::Post(MsgType::UI_Shuffle_Use); }

void UIMenu::UpdateBackdrop(bool fade) {
    const std::string id = hooks.backdropId ? hooks.backdropId() : std::string();
    KXLog::Info("UpdateBackdrop: {}", id);
    if (fade && bgFadeRawImage && bgRawImage) {
        // The old picture is laid over the new one and dissolves.
        bgFadeRawImage->node()->SetActive(true);
        // The old texture and its uvRect are copied before any loading starts; a loader that
        // answers at once would otherwise have replaced them already.
        bgFadeRawImage->texture = bgRawImage->texture;
        bgFadeRawImage->uvRect = bgRawImage->uvRect;
        bgFadeRawImage->color = engine::Color::White();
        // A dissolve still running from an earlier change would go on lowering the alpha alongside
        // the new one.
        engine::KillTweens(bgFadeRawImage->node());
        engine::Fade(bgFadeRawImage, 0.0f, kBackdropFade)->SetTarget(bgFadeRawImage->node());
    }
    if (id.empty() || !bgRawImage) return;
    // The picture may arrive frames later; the scene's picture may be gone by then.
    engine::Node* target = bgRawImage->node();
    // A weak pointer, because a strong copy held by the callback would keep the token alive after
    // the menu is gone.
    std::weak_ptr<int> alive = alive_;
    auto apply = [this, target, alive](std::shared_ptr<engine::Sprite> sprite) {
        // The token is tested first: the later test of bgRawImage reads through this, which is
        // valid only while the menu lives.
        if (alive.expired() || !sprite || !sprite->texture || !bgRawImage) return;
        // Active may have found another image while the picture was loading; the result is then
        // dropped, since it was meant for the earlier target.
        if (bgRawImage->node() != target || target->IsDestroyed()) return;
        const auto& texture = *sprite->texture;
        bgRawImage->texture = sprite->texture;
        if (texture.width > 0 && texture.height > 0) {
            // Turns the sprite's pixel rectangle into fractions of its texture: x 512 in a texture
            // 2048 wide becomes 0.25. This shows just the sprite's part of an atlas, and the size
            // test above prevents a division by zero.
            bgRawImage->uvRect = {sprite->rect.x / texture.width, sprite->rect.y / texture.height,
                                  sprite->rect.w / texture.width, sprite->rect.h / texture.height};
        }
        bgRawImage->color = engine::Color::White();
    };
    if (hooks.loadBackdrop) {
        hooks.loadBackdrop(id, std::move(apply));
    } else if (BackdropLoader* loader = BackdropLoader::Instance()) {
        loader->LoadBackdrop(id, std::move(apply));
    }
}
