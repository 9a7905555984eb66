#pragma once
// A small kit of interface pieces for the screens: stretched nodes, panels, labelled buttons,
// toggle switches, a dialog skeleton and the game's logo. Pieces are drawn with pictures of the
// interface atlas when a sprite loader is installed and the picture exists, and with plain
// coloured rectangles otherwise, so every screen works before (or without) its artwork.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/components.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace ui {

namespace palette {
inline constexpr engine::Color kCoverBackground = engine::Color::FromRGBA8(12, 74, 48);
inline constexpr engine::Color kProgressTrack = engine::Color::FromRGBA8(6, 40, 26);
inline constexpr engine::Color kProgressFill = engine::Color::FromRGBA8(242, 196, 72);
inline constexpr engine::Color kLabel = engine::Color::FromRGBA8(250, 248, 240);
inline constexpr engine::Color kDarkLabel = engine::Color::FromRGBA8(40, 44, 52);
inline constexpr engine::Color kMask = engine::Color::FromRGBA8(0, 0, 0, 150);
inline constexpr engine::Color kPanel = engine::Color::FromRGBA8(246, 243, 234);
inline constexpr engine::Color kTopBar = engine::Color::FromRGBA8(20, 98, 64);
inline constexpr engine::Color kButton = engine::Color::FromRGBA8(38, 132, 88);
inline constexpr engine::Color kCloseButton = engine::Color::FromRGBA8(196, 64, 56);
inline constexpr engine::Color kToggleOn = engine::Color::FromRGBA8(52, 168, 96);
inline constexpr engine::Color kToggleOff = engine::Color::FromRGBA8(150, 150, 150);
inline constexpr engine::Color kToggleKnob = engine::Color::FromRGBA8(255, 255, 255);
inline constexpr engine::Color kCardFace = engine::Color::FromRGBA8(252, 252, 248);
inline constexpr engine::Color kSuitRed = engine::Color::FromRGBA8(200, 40, 48);
inline constexpr engine::Color kSuitBlack = engine::Color::FromRGBA8(28, 28, 32);
}  // namespace palette

// Finds a picture of the interface atlas by name; nullptr when there is none.
using SpriteLoader = std::function<std::shared_ptr<engine::Sprite>(std::string_view name)>;
// Replaces the default, which asks the resource manager for a picture of "Texture/UI".
void SetUISpriteLoader(SpriteLoader loader);
std::shared_ptr<engine::Sprite> LoadUISprite(std::string_view name);

// Anchors the node to its parent's whole rectangle.
void Stretch(engine::Node* node);
// An Image drawn with the named picture (sliced when the picture has borders), or with the
// fallback colour when the picture is missing.
engine::Image* AddImage(engine::Node* node, std::string_view spriteName, engine::Color fallback);

engine::Node* MakePanel(engine::Node* parent, std::string name, engine::Vec2 size,
                        std::string_view spriteName = "Panel");
engine::Text* MakeLabel(engine::Node* parent, std::string name, std::string text, engine::Vec2 size,
                        int fontSize = 30, engine::Color color = palette::kLabel);
// The lines a label's text breaks into at its own font size in a box `width` reference units
// wide (the face of its language, as it is drawn); 1 for an empty text or when no font opens.
int LineCount(const engine::Text& label, float width);
// A button with a centred label (the child "Label").
engine::Button* MakeButton(engine::Node* parent, std::string name, std::string label,
                           engine::Vec2 size, std::function<void()> onClick = {},
                           std::string_view spriteName = "Button-Green");

// A switch. With the atlas pictures "Switch-On" and "Switch-Off" it shows the one for its
// value; without them it is a track that turns green when on and a knob (child "Knob") that
// slides across.
class UIToggleSwitch : public engine::Component {
public:
    engine::Toggle* toggle = nullptr;
    engine::Image* track = nullptr;
    engine::Node* knob = nullptr;
    std::shared_ptr<engine::Sprite> onSprite, offSprite;
    // Places knob and colour for the value, with a short slide or at once.
    void ShowValue(bool on, bool animate);
    // The knob's resting x for a value.
    float KnobX(bool on) const;
};
UIToggleSwitch* MakeToggleSwitch(engine::Node* parent, std::string name, bool on,
                                 std::function<void(bool)> onChanged = {});

// A dialog's node tree: the root (stretched) with "Mask" (a dimming square), "Panel" with its
// background, "Panel/TopBar" with "Title" and "CloseButton". The caller adds the UIDialog.
engine::Node* MakeDialogSkeleton(engine::Node* parent, std::string name, std::string title);

// A pop-up's node tree: the root (stretched) with "Mask" (a dimming square) and "MessageBox", a
// panel of `boxSize` in its middle, which it answers. The caller adds the view to the root
// (`box->parent()`).
engine::Node* MakePopUpSkeleton(engine::Node* parent, std::string name, engine::Vec2 boxSize);

// The game's logo: two fanned cards over the title "Solitaire".
engine::Node* MakeLogo(engine::Node* parent, std::string name);

}  // namespace ui
