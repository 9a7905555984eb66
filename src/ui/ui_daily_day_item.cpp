/*
 * Builds one calendar day cell in code and switches its parts on and off as the day it stands for
 * changes. Create makes the node tree and stores pointers to the parts, which the setters then
 * toggle, skipping those that are null. Set writes the date, then passes crown, selection and
 * playability to the smaller setters. A tap goes from the root's button through OnItemClick to the
 * onItemClick callback, with the cell itself as argument.
 */
#include "ui/ui_daily_day_item.h"

#include <fmt/format.h>

#include "engine/tween.h"
#include "ui/ui_animation.h"
#include "ui/ui_daily_timings.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Color;

constexpr Color kPlayable = Color::FromRGBA8(255, 255, 255);
constexpr Color kLocked = Color::FromRGBA8(227, 230, 234);
constexpr Color kSelection = Color::FromRGBA8(47, 127, 214);
constexpr Color kNumber = Color::FromRGBA8(40, 44, 52);
constexpr Color kLockedNumber = Color::FromRGBA8(160, 166, 176);
constexpr Color kCrownGold = Color::FromRGBA8(242, 190, 46);
// The crown drops in from this size before it settles.
constexpr float kCrownStartScale = 2.2f;

// Stretches a picture over the parent. A negative inset shrinks it: -6 each way leaves 78 by 66 of
// an 84 by 72 cell. Raycasts are off so that the root alone catches the pointer.
engine::Node* Fill(engine::Node* parent, const char* name, const char* sprite, Color fallback,
                   engine::Vec2 inset = {0.0f, 0.0f}) {
    engine::Node* n = parent->AddChild(name);
    ui::Stretch(n);
    n->sizeDelta = inset;
    ui::AddImage(n, sprite, fallback)->raycastTarget = false;
    return n;
}

}  // namespace

void UIDailyDayItem::RegisterClip() {
    ui::AnimClips::Register(kCrownClip, [](engine::Node* target) -> std::shared_ptr<engine::Tween> {
        // Set while the clip is being built, so the crown starts at 2.2, shrinks past its final
        // size to 0.85 and then settles at 1.
        target->localScale = {kCrownStartScale, kCrownStartScale};
        auto sequence = engine::NewSequence();
        sequence
            ->Append(engine::Scale(target, {0.85f, 0.85f}, ui::timing::kCrownCellDrop)
                         ->SetEase(engine::Ease::InQuad))
            ->Append(engine::Scale(target, {1.0f, 1.0f}, ui::timing::kCrownCellSettle)
                         ->SetEase(engine::Ease::OutBack));
        sequence->SetTarget(target);
        return sequence;
    });
}

engine::Node* UIDailyDayItem::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild("UIDailyDayItem");
    root->SetSize(kSize);
    // The whole cell catches the pointer.
    root->AddComponent<engine::Image>()->color = Color::Clear();
    auto* button = root->AddComponent<engine::Button>();
    auto* item = root->AddComponent<UIDailyDayItem>();

    engine::Node* layout = root->AddChild("Layout");
    ui::Stretch(layout);
    // Stays active in every state; the playable picture added after it has the same inset and
    // covers it when shown.
    Fill(layout, "Locked", "Calendar-Cell-Locked", kLocked, {-6.0f, -6.0f});
    item->uiBefore = Fill(layout, "Before", "Calendar-Cell", kPlayable, {-6.0f, -6.0f});
    item->uiTodayIcon = Fill(layout, "TodayIcon", "Calendar-Cell-Selected", kSelection);
    item->uiNumber = ui::menukit::MakeText(layout, "Number", "", kSize, 30, kNumber, true);
    ui::Stretch(item->uiNumber->node());

    engine::Node* crown = layout->AddChild("Crown");
    crown->SetSize({56.0f, 56.0f});
    auto* crownImage = ui::AddImage(crown, "Crown", kCrownGold);
    crownImage->preserveAspect = true;
    crownImage->raycastTarget = false;
    item->uiIconCrown = crown;
    item->ani = crown->AddComponent<UIAnimation>();

    engine::Node* tip = layout->AddChild("NewTip");
    tip->SetSize({22.0f, 22.0f});
    tip->anchorMin = tip->anchorMax = {1.0f, 1.0f};
    tip->anchoredPosition = {-12.0f, -12.0f};
    ui::AddImage(tip, "Badge-Red", Color::FromRGBA8(229, 50, 45))->raycastTarget = false;
    item->uiNewTipGo = tip;
    item->uiLayout = layout;

    button->onClick.AddListener([item] { item->OnItemClick(); });
    item->uiTodayIcon->SetActive(false);
    item->uiIconCrown->SetActive(false);
    item->uiNewTipGo->SetActive(false);
    return root;
}

bool UIDailyDayItem::RegisterPrefab() {
    RegisterClip();
    return ui::RegisterPrefab(kPrefabPath, [](engine::Node* parent) { return Create(parent); });
}

// Leaves the red marker and the content's visibility alone, so a reused cell also needs ShowNewTip
// and Show.
void UIDailyDayItem::Set(int y, int m, int d, bool crown, bool selected, bool playable) {
    year = y;
    month = m;
    day = d;
    if (uiNumber) {
        uiNumber->text = std::to_string(d);
        uiNumber->color = playable ? kNumber : kLockedNumber;
    }
    ShowCrown(crown, false);
    SetSelected(selected);
    if (uiBefore) uiBefore->SetActive(playable);
    SetClickable(playable);
}

// Hides the content but not the root node. Showing again does not restore clickable; Set or
// SetClickable must do that.
void UIDailyDayItem::Show(bool show) {
    if (uiLayout) uiLayout->SetActive(show);
    if (!show) clickable = false;
}

void UIDailyDayItem::ShowNewTip(bool show) {
    if (uiNewTipGo) uiNewTipGo->SetActive(show);
}

void UIDailyDayItem::ShowCrown(bool show, bool animate) {
    // Stopped before the scale is reset, so that a clip still running cannot leave the crown at an
    // in-between size.
    if (ani) ani->Stop();
    if (uiIconCrown) {
        uiIconCrown->SetActive(show);
        uiIconCrown->localScale = {1.0f, 1.0f};
    }
    if (uiNumber) uiNumber->node()->SetActive(!show);
    if (show && animate && ani) {
        // Covers cells made through Create without RegisterPrefab having registered the clip.
        if (!ui::AnimClips::Has(kCrownClip)) RegisterClip();
        ani->Play(kCrownClip);
    }
}

void UIDailyDayItem::SetSelected(bool selected) {
    if (uiTodayIcon) uiTodayIcon->SetActive(selected);
}

bool UIDailyDayItem::IsShowCrown() const { return uiIconCrown && uiIconCrown->activeSelf(); }

bool UIDailyDayItem::IsShown() const { return uiLayout && uiLayout->activeSelf(); }

bool UIDailyDayItem::Equal(const engine::CivilTime& date) const {
    // A hidden cell keeps the date of its last Set, so without the IsShown test it could match a
    // day it no longer displays.
    return IsShown() && year == date.year && month == date.month && day == date.day;
}

// Does not test clickable, so a listener that cares must read it from the cell it receives.
void UIDailyDayItem::OnItemClick() {
    if (onItemClick) onItemClick(this);
}

std::string UIDailyDayItem::ToString() const {
    return fmt::format("[UIDailyDayItem] {}-{}-{}", year, month, day);
}
