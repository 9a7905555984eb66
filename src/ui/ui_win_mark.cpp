/*
 * Shows whether the current game can still be won as a small pill that follows the top bar. Create
 * builds it hidden; from then on LateUpdate asks the hook each frame, Show restyles the pill only
 * when the answer changes, and Place moves the mark each frame because the bar's layout can change
 * while the answer stays the same.
 */
#include "ui/ui_win_mark.h"

#include "ui/ui_menu_kit.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_top.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Color kCanWin = engine::Color::FromRGBA8(39, 133, 58);
constexpr engine::Color kCannotWin = engine::Color::FromRGBA8(240, 138, 28);
constexpr engine::Color kText = engine::Color::FromRGBA8(255, 255, 255);

}  // namespace

UIWinMark* UIWinMark::Create(UITop* top, std::function<State()> state) {
    engine::Node* root = top->node()->AddChild("WinMark");
    // Anchor and pivot share the top right corner, so the offsets set in Place run from the
    // parent's corner, negative being left and down.
    root->anchorMin = root->anchorMax = {1.0f, 1.0f};
    root->pivot = {1.0f, 1.0f};
    root->SetSize(kSize);
    auto* mark = root->AddComponent<UIWinMark>();
    mark->top = top;
    mark->state = std::move(state);
    mark->pill = root->AddChild("Pill");
    ui::Stretch(mark->pill);
    mark->background = ui::AddImage(mark->pill, "Button-Green", kCanWin);
    mark->background->raycastTarget = false;
    mark->label = ui::menukit::MakeText(mark->pill, "Label", "", kSize, 20, kText, true);
    ui::Stretch(mark->label->node());
    mark->label->raycastTarget = false;
    // Only the child is switched off; the root carries this component, which must go on polling.
    mark->pill->SetActive(false);
    return mark;
}

void UIWinMark::LateUpdate(float) {
    Show(state ? state() : State::kNothing);
    Place();
}

void UIWinMark::Show(State s) {
    // Without shown_, a first kNothing would count as unchanged, since showing_ starts with that
    // value.
    if (shown_ && s == showing_) return;
    shown_ = true;
    showing_ = s;
    pill->SetActive(s != State::kNothing);
    if (s == State::kNothing) return;
    const bool can = s == State::kCanWin;
    background->sprite = ui::LoadUISprite(can ? "Button-Green" : "Button-Orange");
    background->type = engine::Image::Type::Sliced;
    // White leaves the picture's own colours untinted; the flat colour stands in when no picture
    // was found.
    background->color = background->sprite ? engine::Color::White() : (can ? kCanWin : kCannotWin);
    label->text = ui::Localized(can ? "win.can" : "win.cannot");
}

void UIWinMark::Place() {
    engine::Node* n = node();
    if (!top) return;
    if (top->isLandscape && top->landspace) {
        // Under the score block, on its right edge.
        const engine::Node* block = top->landspace;
        // A block at y -20 and 100 high puts the mark at -20 - 100 - 6 = -126.
        n->anchoredPosition = {block->anchoredPosition.x,
                               block->anchoredPosition.y - block->RectSize().y - kGap};
        return;
    }
    n->anchoredPosition = {-kGap - 4.0f, -UITop::kPortraitHeight - kGap};
}
