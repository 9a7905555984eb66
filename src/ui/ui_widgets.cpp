/*
 * Builds the shared UI parts in code: images, panels, labels, buttons, switches, the frames of
 * dialogs and pop-ups, and the logo. Pictures come through LoadUISprite from one replaceable
 * loader; where it has none, AddImage paints a plain colour, so a part still shows without its
 * picture. The larger builders are put together from the smaller ones: a dialog is a masked root
 * with a panel, a bar, a title and a close button. Sprites are looked up while a part is built, so
 * a new loader affects only parts made after it is set.
 */
#include "ui/ui_widgets.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/fonts.h"
#include "engine/text_render.h"
#include "engine/tween.h"
#include "presentation/i18n_manager.h"
#include "presentation/res_manager.h"
#include "ui/ui_timings.h"

namespace ui {
namespace {

SpriteLoader DefaultLoader() {
    return [](std::string_view name) { return ResManager::LoadUISprite(name); };
}

// Held inside the function so that it is built on first use; a caller that runs during static
// initialisation still finds a working loader.
SpriteLoader& Loader() {
    static SpriteLoader loader = DefaultLoader();
    return loader;
}

constexpr float kKnobInset = 4.0f;

}  // namespace

// An empty loader brings the default one back, so tests or tools can undo their own.
void SetUISpriteLoader(SpriteLoader loader) {
    Loader() = loader ? std::move(loader) : DefaultLoader();
}

std::shared_ptr<engine::Sprite> LoadUISprite(std::string_view name) {
    // An empty name means "no picture": callers that pass "" to AddImage get the plain colour
    // without asking the loader.
    if (!Loader() || name.empty()) return nullptr;
    return Loader()(name);
}

// With anchors on the parent's corners and no size added, the node takes the parent's size and
// follows it when it changes.
void Stretch(engine::Node* node) {
    node->anchorMin = {0.0f, 0.0f};
    node->anchorMax = {1.0f, 1.0f};
    node->pivot = {0.5f, 0.5f};
    node->sizeDelta = {0.0f, 0.0f};
    node->anchoredPosition = {0.0f, 0.0f};
}

// The fallback colour is used only without a sprite; a sprite keeps the image's own colour and is
// not tinted.
engine::Image* AddImage(engine::Node* node, std::string_view spriteName, engine::Color fallback) {
    auto* image = node->AddComponent<engine::Image>();
    if (auto sprite = LoadUISprite(spriteName)) {
        image->sprite = sprite;
        const float* b = sprite->border;
        // One border above zero is enough: {12, 0, 0, 0} already makes the image sliced, so its
        // edges keep their shape when the node is stretched.
        if (b[0] > 0 || b[1] > 0 || b[2] > 0 || b[3] > 0) image->type = engine::Image::Type::Sliced;
    } else {
        image->color = fallback;
    }
    return image;
}

engine::Node* MakePanel(engine::Node* parent, std::string name, engine::Vec2 size,
                        std::string_view spriteName) {
    engine::Node* panel = parent->AddChild(std::move(name));
    panel->SetSize(size);
    AddImage(panel, spriteName, palette::kPanel);
    return panel;
}

// Measures at the label's full fontSize, not at a size shrunk towards minFontSize. Without text,
// wrapping, width or a font the answer is 1, so callers can multiply by it. The width loses its
// fraction: 399.8 is measured as 399.
int LineCount(const engine::Text& label, float width) {
    if (label.text.empty() || !label.wrap || width <= 0.0f) return 1;
    // Faces opened here serve only this measure; the renderer keeps its own.
    static engine::Fonts fonts;
    TTF_Font* font = fonts.Get(label.fontFamily, label.language, label.fontSize, label.bold);
    if (!font) return 1;
    const auto lines = engine::TextRenderer::BreakLines(font, label.text, static_cast<int>(width));
    return std::max(1, static_cast<int>(lines.size()));
}

engine::Text* MakeLabel(engine::Node* parent, std::string name, std::string text, engine::Vec2 size,
                        int fontSize, engine::Color color) {
    engine::Node* node = parent->AddChild(std::move(name));
    node->SetSize(size);
    auto* label = node->AddComponent<engine::Text>();
    label->text = std::move(text);
    // The floor below is six tenths in whole numbers: 40 gives 24 and 28 gives 16. A size of 1
    // would give 0 and is raised to 1.
    label->fontSize = fontSize;
    // A longer translation is drawn smaller rather than out of its box.
    label->minFontSize = std::max(1, fontSize * 6 / 10);
    // Drawn with a face that covers the language's script (a Latin face shows boxes for CJK).
    if (I18NManager::Exists())
        label->language = I18NManager::LanguageTag(I18NManager::Instance()->GetLanguage());
    label->color = color;
    return label;
}

engine::Button* MakeButton(engine::Node* parent, std::string name, std::string label,
                           engine::Vec2 size, std::function<void()> onClick,
                           std::string_view spriteName) {
    engine::Node* node = parent->AddChild(std::move(name));
    node->SetSize(size);
    AddImage(node, spriteName, palette::kButton);
    auto* button = node->AddComponent<engine::Button>();
    if (onClick) button->onClick.AddListener(std::move(onClick));
    // An empty label adds no "Label" child at all, so code that looks for one must expect nullptr.
    if (!label.empty()) {
        engine::Text* text =
            MakeLabel(node, "Label", std::move(label), size, static_cast<int>(size.y * 0.45f));
        // Overrides the size given just above, so the text follows the button if it is resized
        // later.
        Stretch(text->node());
    }
    return button;
}

// Half the free width less the inset, measured from the middle. For a switch of 96 with a knob of
// 45: (96 - 45) / 2 - 4 = 21.5, so the knob rests at 21.5 or -21.5 with 4 left to the track's end.
// A missing knob counts as width 0.
float UIToggleSwitch::KnobX(bool on) const {
    float travel = (node()->RectSize().x - (knob ? knob->RectSize().x : 0.0f)) * 0.5f - kKnobInset;
    return on ? travel : -travel;
}

void UIToggleSwitch::ShowValue(bool on, bool animate) {
    // Both pictures are needed; with only one of them the switch falls back to colours and the
    // knob, so the two states never mix styles.
    if (onSprite && offSprite) {
        if (track) {
            track->sprite = on ? onSprite : offSprite;
            track->color = engine::Color::White();
        }
        if (knob) knob->SetActive(false);
        return;
    }
    if (track) track->color = on ? palette::kToggleOn : palette::kToggleOff;
    if (!knob) return;
    // A slide still running from an earlier tap would go on moving the knob away from its new
    // place.
    engine::KillTweens(knob);
    engine::Vec2 to{KnobX(on), 0.0f};
    // Without a current engine the knob is placed directly instead of being tweened.
    if (animate && engine::HasCurrent()) {
        engine::MoveAnchored(knob, to, timing::kToggleKnobMove)->SetEase(engine::Ease::OutQuad);
    } else {
        knob->anchoredPosition = to;
    }
}

UIToggleSwitch* MakeToggleSwitch(engine::Node* parent, std::string name, bool on,
                                 std::function<void(bool)> onChanged) {
    // The pictures are 160 x 88; the switch keeps their shape.
    constexpr engine::Vec2 kSize{96.0f, 53.0f};
    // 96 * 88 / 160 = 52.8, rounded to 53.
    engine::Node* node = parent->AddChild(std::move(name));
    node->SetSize(kSize);
    auto* sw = node->AddComponent<UIToggleSwitch>();
    sw->onSprite = LoadUISprite("Switch-On");
    sw->offSprite = LoadUISprite("Switch-Off");
    sw->track = node->AddComponent<engine::Image>();
    engine::Node* knob = node->AddChild("Knob");
    knob->SetSize({kSize.y - 2 * kKnobInset, kSize.y - 2 * kKnobInset});
    // The knob takes no taps itself, so that one on it goes to the switch below.
    AddImage(knob, "", palette::kToggleKnob)->raycastTarget = false;
    sw->knob = knob;
    sw->toggle = node->AddComponent<engine::Toggle>();
    sw->toggle->SetIsOn(on, false);
    sw->ShowValue(on, false);
    // Added after the start value is set, so building a switch can't run onChanged. On a tap the
    // switch is redrawn first, then the caller is told.
    sw->toggle->onValueChanged.AddListener([sw, onChanged = std::move(onChanged)](bool value) {
        sw->ShowValue(value, true);
        if (onChanged) onChanged(value);
    });
    return sw;
}

namespace {

// A stretched root with the dimming square every dialog and pop-up lies on.
engine::Node* MaskedRoot(engine::Node* parent, std::string name) {
    engine::Node* root = parent->AddChild(std::move(name));
    Stretch(root);
    // UIView::SetupMask finds this node by the name "Mask" to resize it; under another name it
    // would keep the size given here.
    engine::Node* mask = root->AddChild("Mask");
    mask->SetSize({1280.0f, 1280.0f});
    AddImage(mask, "", palette::kMask);
    return root;
}

}  // namespace

// Returns the box, where callers add their content; the root is its parent. MakeDialogSkeleton
// returns the root instead.
engine::Node* MakePopUpSkeleton(engine::Node* parent, std::string name, engine::Vec2 boxSize) {
    return MakePanel(MaskedRoot(parent, std::move(name)), "MessageBox", boxSize);
}

engine::Node* MakeDialogSkeleton(engine::Node* parent, std::string name, std::string title) {
    engine::Node* root = MaskedRoot(parent, std::move(name));
    engine::Node* panel = MakePanel(root, "Panel", {650.0f, 1000.0f});
    engine::Node* bar = panel->AddChild("TopBar");
    bar->anchorMin = {0.0f, 1.0f};
    bar->anchorMax = {1.0f, 1.0f};
    bar->pivot = {0.5f, 1.0f};
    bar->sizeDelta = {0.0f, 96.0f};
    bar->anchoredPosition = {0.0f, 0.0f};
    AddImage(bar, "", palette::kTopBar);
    engine::Text* titleText = MakeLabel(bar, "Title", std::move(title), {400.0f, 80.0f}, 40);
    titleText->bold = true;
    // The atlas close button carries its own cross; the plain one gets a letter.
    const bool drawnClose = LoadUISprite("Button-Close") != nullptr;
    engine::Button* close =
        MakeButton(bar, "CloseButton", drawnClose ? "" : "X", {72.0f, 72.0f}, {}, "Button-Close");
    engine::Node* closeNode = close->node();
    closeNode->anchorMin = closeNode->anchorMax = {1.0f, 0.5f};
    closeNode->anchoredPosition = {-52.0f, 0.0f};
    // AddImage has painted the button in the common button colour by now, since it found no
    // picture.
    if (!drawnClose) closeNode->GetComponent<engine::Image>()->color = palette::kCloseButton;
    return root;
}

engine::Node* MakeLogo(engine::Node* parent, std::string name) {
    engine::Node* logo = parent->AddChild(std::move(name));
    logo->SetSize({420.0f, 360.0f});
    struct CardLook {
        const char* name;
        float x, rotation;
        const char* suit;  // UTF-8
        engine::Color ink;
    };
    // An ace of spades fanned under an ace of hearts.
    const CardLook cards[] = {
        {"AceOfSpades", -56.0f, 10.0f, "\u2660", palette::kSuitBlack},
        {"AceOfHearts", 56.0f, -10.0f, "\u2665", palette::kSuitRed},
    };
    // The spade is added first, so the heart lies over it. The cards are 112 apart and 150 wide,
    // which makes them overlap by 38 before they are turned.
    for (const CardLook& look : cards) {
        engine::Node* card = logo->AddChild(look.name);
        card->SetSize({150.0f, 205.0f});
        card->anchoredPosition = {look.x, 60.0f};
        card->localRotation = look.rotation;
        AddImage(card, "Panel", palette::kCardFace)->raycastTarget = false;
        engine::Text* pip = MakeLabel(card, "Pip", look.suit, {120.0f, 120.0f}, 96, look.ink);
        pip->node()->anchoredPosition = {0.0f, -6.0f};
        pip->fontFamily = "DejaVu Sans";  // a face known to carry the suit signs
        engine::Text* rank = MakeLabel(card, "Rank", "A", {40.0f, 44.0f}, 34, look.ink);
        rank->bold = true;
        engine::Node* corner = rank->node();
        // Pinned to the card's upper left corner, so the rank stays there if the card's size
        // changes.
        corner->anchorMin = corner->anchorMax = {0.0f, 1.0f};
        corner->anchoredPosition = {26.0f, -28.0f};
    }
    engine::Text* title = MakeLabel(logo, "Title", "Solitaire", {420.0f, 90.0f}, 72);
    title->bold = true;
    // The title reaches from -165 to -75, below the unturned cards, whose lower edge is at 60 -
    // 102.5 = -42.5.
    title->node()->anchoredPosition = {0.0f, -120.0f};
    return logo;
}

}  // namespace ui
