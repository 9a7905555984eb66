// The widget kit reacts to real taps and draws with atlas pictures when they exist.

#include "ui_fixture.h"

namespace uitest {
namespace {

// The middle of the node's world rectangle serves as the tap point. A 240 by 80 rectangle at (10,
// 20) gives (130, 60).
engine::Vec2 Centre(const engine::Node* node) {
    engine::Rect r = node->WorldRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

TEST_F(UITest, ToggleSwitchFlipsOnATapAndMovesItsKnobAcross) {
    std::vector<bool> values;
    ui::UIToggleSwitch* sw = ui::MakeToggleSwitch(manager_->fixedRoot, "Sound", false,
                                                  [&](bool on) { values.push_back(on); });
    head_.Run(1);
    // The off position is read from the widget, not written as a number. The on position must be
    // its exact mirror, so the test holds for any knob travel.
    const float offX = sw->knob->anchoredPosition.x;
    EXPECT_LT(offX, 0.0f);
    head_.Tap(Centre(sw->node()));
    // Time has to pass here, because the knob's final position is compared below.
    head_.RunFor(0.5);
    EXPECT_TRUE(sw->toggle->isOn());
    EXPECT_FLOAT_EQ(sw->knob->anchoredPosition.x, -offX);
    EXPECT_EQ(sw->track->color, ui::palette::kToggleOn);
    head_.Tap(Centre(sw->knob));  // the knob lets the tap through to the switch
    head_.RunFor(0.5);
    // Only the two taps are reported. The starting value false, passed at construction, must not
    // reach the callback.
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ(sw->knob->anchoredPosition.x, offX);
}

TEST_F(UITest, ButtonWithLabelClicksOnATap) {
    int clicks = 0;
    engine::Button* button =
        ui::MakeButton(manager_->fixedRoot, "NewGame", "New game", {240, 80}, [&] { ++clicks; });
    head_.Run(1);
    head_.Tap(Centre(button->node()));
    head_.Run(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->node()->Find("Label")->GetComponent<engine::Text>()->text, "New game");
}

TEST_F(UITest, PiecesUseAtlasPicturesWhenPresentAndColoursOtherwise) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "Panel";
    sprite->rect = {0, 0, 64, 64};
    // Insets of 16 on each side of a 64 pixel picture leave a 32 pixel middle. The panel is
    // expected to pick the Sliced type for such a sprite.
    sprite->border[0] = sprite->border[1] = sprite->border[2] = sprite->border[3] = 16;
    ui::SetUISpriteLoader(
        [sprite](std::string_view name) { return name == "Panel" ? sprite : nullptr; });
    // "A" is only the node's name. The loader knows just "Panel", so this also checks the picture
    // MakePanel asks for when none is given.
    engine::Node* withPicture = ui::MakePanel(manager_->fixedRoot, "A", {100, 100});
    engine::Node* without = ui::MakePanel(manager_->fixedRoot, "B", {100, 100}, "no_such_picture");
    NoAtlas();
    auto* a = withPicture->GetComponent<engine::Image>();
    auto* b = without->GetComponent<engine::Image>();
    EXPECT_EQ(a->sprite, sprite);
    EXPECT_EQ(a->type, engine::Image::Type::Sliced);
    EXPECT_EQ(b->sprite, nullptr);
    EXPECT_EQ(b->color, ui::palette::kPanel);
}

TEST_F(UITest, ToggleSwitchShowsTheAtlasPictureOfItsValue) {
    auto on = std::make_shared<engine::Sprite>();
    auto off = std::make_shared<engine::Sprite>();
    ui::SetUISpriteLoader([&](std::string_view name) -> std::shared_ptr<engine::Sprite> {
        if (name == "Switch-On") return on;
        if (name == "Switch-Off") return off;
        return nullptr;
    });
    ui::UIToggleSwitch* sw = ui::MakeToggleSwitch(manager_->fixedRoot, "Hints", true);
    NoAtlas();
    EXPECT_EQ(sw->track->sprite, on);
    // The picture shows the whole switch, knob included, so the separate knob must be hidden.
    EXPECT_FALSE(sw->knob->activeSelf());
    head_.Run(1);
    head_.Tap(Centre(sw->node()));
    head_.Run(1);
    EXPECT_FALSE(sw->toggle->isOn());
    EXPECT_EQ(sw->track->sprite, off);
}

}  // namespace
}  // namespace uitest
