/*
 * Builds the two reward overlays and the medal tip box in code and drives their showing and
 * hiding. Each Create makes an inactive node tree under the given parent and puts a component on
 * its root that keeps pointers into the tree. Show activates the root, brings it in front of its
 * siblings and plays a clip by name, registering the clips first if the name is not yet known to
 * AnimClips. An overlay disappears at once on Hide, while the tip box normally stays active until
 * its closing clip has ended.
 */
#include "ui/ui_daily_rewards.h"

#include <memory>

#include "engine/tween.h"
#include "ui/ui_animation.h"
#include "ui/ui_daily_timings.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Color;
using engine::Vec2;

constexpr Color kShade = Color::FromRGBA8(0, 0, 0, 210);
constexpr Color kGold = Color::FromRGBA8(242, 190, 46);
constexpr Vec2 kPictureSize{260.0f, 260.0f};
constexpr Vec2 kTipBoxSize{540.0f, 170.0f};

// A shade over the whole parent with a glowing picture and a caption under it.
engine::Node* Overlay(engine::Node* parent, const char* name, const char* captionKey,
                      engine::Node** picture) {
    // The picture node is handed back apart from the root because the clip scales and turns only
    // the picture; the shade and the caption stay still.
    engine::Node* root = parent->AddChild(name);
    ui::Stretch(root);
    // The shade also keeps taps off the calendar while the reward plays.
    ui::AddImage(root, "", kShade);
    *picture = root->AddChild("Picture");
    (*picture)->SetSize(kPictureSize);
    (*picture)->anchoredPosition = {0.0f, 40.0f};
    engine::Text* caption =
        ui::menukit::MakeText(root, "Caption", "", {600.0f, 70.0f}, 44, ui::palette::kLabel, true);
    caption->node()->anchoredPosition = {0.0f, -150.0f};
    ui::BindText(caption, captionKey);
    root->SetActive(false);
    return root;
}

// The image is stretched over its parent, so it follows the scale and sway of the picture node
// without a clip of its own. With raycasts off it leaves taps to the shade behind it.
engine::Image* Picture(engine::Node* parent, const char* name, const char* sprite) {
    engine::Node* n = parent->AddChild(name);
    ui::Stretch(n);
    engine::Image* image = ui::AddImage(n, sprite, kGold);
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

// Grows from nothing past full size, settles, then sways a little until stopped.
std::shared_ptr<engine::Tween> RewardClip(engine::Node* target) {
    // Starts from zero scale and no tilt, whatever an earlier run that was stopped halfway left on
    // the node.
    target->localScale = {0.0f, 0.0f};
    target->localRotation = 0.0f;
    auto sequence = engine::NewSequence();
    // Appended steps run one after the other: 0.45 s growing, 0.2 s settling and three turns of
    // 0.6 s make 2.45 s, which ends within the 3 s of kDailyRewardOverlay. The last turn brings
    // the angle back to 0.
    sequence
        ->Append(engine::Scale(target, {1.15f, 1.15f}, ui::timing::kRewardGrow)
                     ->SetEase(engine::Ease::OutQuad))
        ->Append(engine::Scale(target, {1.0f, 1.0f}, ui::timing::kRewardSettle))
        ->Append(engine::Rotate(target, 6.0f, ui::timing::kRewardSway))
        ->Append(engine::Rotate(target, -6.0f, ui::timing::kRewardSway))
        ->Append(engine::Rotate(target, 0.0f, ui::timing::kRewardSway));
    sequence->SetTarget(target);
    return sequence;
}

}  // namespace

namespace ui {

// An index outside the table, such as -1 or 3, gives an empty string instead of a read past the
// array. The table needs one entry for each of the kMedalCount medals.
const char* MedalSprite(int index) {
    static const char* const kSprites[] = {"Medal-Gold", "Medal-Silver", "Medal-Bronze"};
    return index >= 0 && index < UIGetMedal::kMedalCount ? kSprites[index] : "";
}

// One call registers the clips of all three views, so whichever is shown first provides for the
// others too.
void RegisterDailyRewardClips() {
    AnimClips::Register(UIGetCrown::kClip, RewardClip);
    AnimClips::Register(UIGetMedal::kClip, RewardClip);
    AnimClips::Register(
        UIMedalTipBox::kOpenClip, [](engine::Node* target) -> std::shared_ptr<engine::Tween> {
            target->localScale = {0.0f, 0.0f};
            auto tween = engine::Scale(target, {1.0f, 1.0f}, ui::timing::kMedalTipOpen);
            // OutBack carries the scale a little past 1 before it settles there.
            tween->SetEase(engine::Ease::OutBack)->SetTarget(target);
            return tween;
        });
    AnimClips::Register(
        UIMedalTipBox::kCloseClip, [](engine::Node* target) -> std::shared_ptr<engine::Tween> {
            // The start scale is not set here, so a box closed while still growing shrinks from
            // the size it has reached.
            auto tween = engine::Scale(target, {0.0f, 0.0f}, ui::timing::kMedalTipClose);
            tween->SetEase(engine::Ease::InQuad)->SetTarget(target);
            return tween;
        });
}

}  // namespace ui

UIGetCrown* UIGetCrown::Create(engine::Node* parent) {
    engine::Node* picture = nullptr;
    engine::Node* root = Overlay(parent, "UIGetCrown", "daily.getCrown", &picture);
    auto* view = root->AddComponent<UIGetCrown>();
    view->picture = picture;
    Picture(picture, "Crown", "Crown");
    view->anim = picture->AddComponent<UIAnimation>();
    return view;
}

void UIGetCrown::Show() {
    node()->SetActive(true);
    // As last sibling the overlay is drawn over the parent's other children.
    node()->SetAsLastSibling();
    if (!ui::AnimClips::Has(kClip)) ui::RegisterDailyRewardClips();
    if (anim) anim->Play(kClip);
}

void UIGetCrown::Hide() {
    if (anim) anim->Stop();
    node()->SetActive(false);
}

UIGetMedal* UIGetMedal::Create(engine::Node* parent) {
    engine::Node* picture = nullptr;
    engine::Node* root = Overlay(parent, "UIGetMedal", "daily.getMedal", &picture);
    auto* view = root->AddComponent<UIGetMedal>();
    view->picture = picture;
    // The three medals lie on top of each other in the same picture node, so a single clip on that
    // node moves whichever one is active.
    for (int i = 0; i < kMedalCount; ++i)
        view->medals[i] =
            Picture(picture, ("Medal" + std::to_string(i)).c_str(), ui::MedalSprite(i))->node();
    view->anim = picture->AddComponent<UIAnimation>();
    return view;
}

void UIGetMedal::Show(int index) {
    // The medals are switched before the root is activated, so the one from an earlier showing
    // does not appear. With index 1, medals[1] goes on and the other two go off.
    for (int i = 0; i < kMedalCount; ++i)
        if (medals[i]) medals[i]->SetActive(i == index);
    node()->SetActive(true);
    node()->SetAsLastSibling();
    if (!ui::AnimClips::Has(kClip)) ui::RegisterDailyRewardClips();
    if (anim) anim->Play(kClip);
}

void UIGetMedal::Hide() {
    if (anim) anim->Stop();
    node()->SetActive(false);
}

UIMedalTipBox* UIMedalTipBox::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild("UIMedalTipBox");
    ui::Stretch(root);
    root->AddComponent<engine::Image>()->color = Color::FromRGBA8(0, 0, 0, 60);
    // The button sits on the stretched root, which makes the whole area around the box a place to
    // tap.
    auto* background = root->AddComponent<engine::Button>();
    auto* view = root->AddComponent<UIMedalTipBox>();
    engine::Node* box = root->AddChild("Box");
    box->SetSize(kTipBoxSize);
    ui::AddImage(box, "Panel-Dark", ui::palette::kTopBar);
    view->stateText =
        ui::menukit::MakeText(box, "State", "", {500.0f, 60.0f}, 28, ui::palette::kLabel, true);
    view->stateText->node()->anchoredPosition = {0.0f, 30.0f};
    view->progressText =
        ui::menukit::MakeText(box, "Progress", "", {500.0f, 50.0f}, 26, ui::palette::kProgressFill);
    view->progressText->node()->anchoredPosition = {0.0f, -35.0f};
    view->box = box;
    // The animation belongs to the box, not the root, so the dimming behind it does not grow or
    // shrink.
    view->anim = box->AddComponent<UIAnimation>();
    // Capturing the bare pointer works because the button and the view are components of the same
    // node.
    background->onClick.AddListener([view] { view->Hide(); });
    root->SetActive(false);
    return view;
}

void UIMedalTipBox::Show(const std::string& state, const std::string& progress) {
    if (stateText) stateText->text = state;
    if (progressText) progressText->text = progress;
    ui::TagWithLanguage(stateText);
    ui::TagWithLanguage(progressText);
    // A closing clip may still be running, with a handler waiting to deactivate the node. It is
    // dropped before the new clip starts, or it could hide the box just opened.
    if (anim) anim->onAnimEnd = nullptr;
    node()->SetActive(true);
    node()->SetAsLastSibling();
    if (!ui::AnimClips::Has(kOpenClip)) ui::RegisterDailyRewardClips();
    if (anim) anim->Play(kOpenClip);
}

void UIMedalTipBox::Hide() {
    if (!IsShown()) return;
    // With no animation there is no clip end to wait for, so the box goes at once.
    if (!anim) {
        node()->SetActive(false);
        return;
    }
    anim->onAnimEnd = [this] {
        anim->onAnimEnd = nullptr;
        node()->SetActive(false);
    };
    anim->Play(kCloseClip);
}

// Stays true while the closing clip runs, because the node is deactivated only at its end.
bool UIMedalTipBox::IsShown() const { return node()->activeSelf(); }
