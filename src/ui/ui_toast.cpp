/*
 * Shows a short message in a bubble above the lower edge of the screen and hides it after a delay.
 * Show packs text, delay and callback into a UDToast for the UI manager. Refresh takes them over
 * and sizes the bubble, Layout places its area, and Active starts the timer. The timer ends in
 * Hide, which also serves an early close, so the callback runs from one place.
 */
#include "ui/ui_toast.h"

#include <algorithm>
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

// Offsets of the toast's area from the screen edges (lower-left, upper-right).
constexpr engine::Vec2 kLandscapeMin{200.0f, 200.0f}, kLandscapeMax{-200.0f, 0.0f};
constexpr engine::Vec2 kPortraitMin{50.0f, 300.0f}, kPortraitMax{-50.0f, 0.0f};
constexpr int kFontSize = 30;
constexpr float kLineHeight = 40.0f;
constexpr float kBubblePadding = 24.0f;
constexpr engine::Color kBubble = engine::Color::FromRGBA8(20, 24, 28, 215);

// How many narrow characters the text is as wide as: a character, not a byte, is one (a
// Cyrillic letter takes two bytes), and a CJK character or a Hangul syllable about two.
float TextColumns(const std::string& text) {
    float columns = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence. A stray byte counts as one
        // character, so the loop moves on even in broken text.
        const size_t len = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 1;
        // Three-byte sequences from U+2E80 on (E2 BA 80) hold the wide scripts.
        const bool wide =
            len >= 3 && (c > 0xE2 || (c == 0xE2 && i + 1 < text.size() &&
                                      static_cast<unsigned char>(text[i + 1]) >= 0xBA));
        // "Hi" followed by two CJK characters gives 2 + 4 = 6 columns from 8 bytes.
        columns += wide ? 2.0f : 1.0f;
        i += len;
    }
    return columns;
}

void SetOffsets(engine::Node* node, engine::Vec2 min, engine::Vec2 max) {
    node->anchorMin = {0.0f, 0.0f};
    node->anchorMax = {1.0f, 1.0f};
    node->pivot = {0.5f, 0.5f};
    // Turns edge offsets into size and centre. For portrait, (50, 300) and (-50, 0) give a size
    // change of (-100, -300) and a centre moved by (0, 150).
    node->sizeDelta = {max.x - min.x, max.y - min.y};
    node->anchoredPosition = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
}

}  // namespace

UIToast* UIToast::Show(const std::string& message) { return Show(message, kDefaultDelay, {}); }

UIToast* UIToast::Show(const std::string& message, float delay) { return Show(message, delay, {}); }

UIToast* UIToast::Show(const std::string& message, float delay, std::function<void()> callback) {
    // An empty message shows nothing and its callback is not run; the same holds when there is no
    // manager.
    if (message.empty()) return nullptr;
    UIManager* manager = UIManager::Instance();
    if (!manager) {
        KXLog::Warning("UIToast: no UI manager to show \"{}\"", message);
        return nullptr;
    }
    // Gives nullptr if the manager returns no view or one of another type.
    return dynamic_cast<UIToast*>(
        manager->Show(kAssetName, UDToast{message, delay, std::move(callback)}));
}

engine::Node* UIToast::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild(kAssetName);
    ui::Stretch(root);
    engine::Node* area = root->AddChild("Panel");
    SetOffsets(area, kPortraitMin, kPortraitMax);
    engine::Node* bubble = area->AddChild("Bubble");
    bubble->anchorMin = {0.0f, 0.0f};
    bubble->anchorMax = {1.0f, 0.0f};
    // The pivot at the bottom lets a taller bubble grow upwards while its lower edge stays put.
    bubble->pivot = {0.5f, 0.0f};
    bubble->sizeDelta = {0.0f, kLineHeight + 2 * kBubblePadding};
    auto* image = ui::AddImage(bubble, "Panel-Dark", kBubble);
    // The toast never stops a tap on the table beneath it.
    image->raycastTarget = false;
    engine::Text* text = ui::MakeLabel(bubble, "Message", "", {0.0f, 0.0f}, kFontSize);
    ui::Stretch(text->node());
    text->node()->sizeDelta = {-2 * kBubblePadding, -kBubblePadding};

    auto* view = root->AddComponent<UIToast>();
    view->panelTrans = area;
    view->bubble = bubble;
    view->messageText = text;
    root->SetActive(false);
    return root;
}

bool UIToast::RegisterPrefab() {
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [](engine::Node* parent) { return Create(parent); });
}

void UIToast::Refresh() {
    if (const auto* toast = DataAs<UDToast>()) {
        delayHide = toast->delay;
        // Replaced even by an empty callback, so one from an earlier message cannot run for this
        // one.
        callback = toast->callback;
        if (messageText) {
            messageText->text = ui::FirstCharacters(toast->message, UIToastTextLengthLimit);
            ui::TagWithLanguage(messageText);
            // A rough line count from the width, so long messages get a taller bubble.
            const float width = std::max(1.0f, messageText->node()->RectSize().x);
            // A character is taken as 0.55 of the font size, 16.5 units. A label 660 wide holds 40
            // columns, so 90 columns give 2 + 1 = 3 lines and a bubble 3 * 40 + 48 = 168 high. The
            // lower bounds of 1 prevent a division by zero while the label has no width.
            const float perLine = std::max(1.0f, width / (kFontSize * 0.55f));
            const int lines =
                std::clamp(static_cast<int>(TextColumns(messageText->text) / perLine) + 1, 1, 8);
            if (bubble) bubble->sizeDelta.y = lines * kLineHeight + 2 * kBubblePadding;
        }
    }
}

void UIToast::Layout() {
    if (!panelTrans) return;
    if (isLandscape) {
        SetOffsets(panelTrans, kLandscapeMin, kLandscapeMax);
    } else {
        SetOffsets(panelTrans, kPortraitMin, kPortraitMax);
    }
}

void UIToast::Active() {
    // Tested before the base call, so that a toast already on screen does not start a second
    // timer.
    if (!isActived) {
        const auto* toast = DataAs<UDToast>();
        const float delay = toast ? toast->delay : delayHide;
        // A timer left from an earlier showing would hide this one too soon.
        if (pendingHide_) engine::StopRoutine(pendingHide_);
        pendingHide_ = engine::StartRoutine(HideLater(delay), node());
    }
    UIView::Active();
}

void UIToast::Hide() {
    // An early close cancels the timer, which could otherwise hide a later message.
    if (pendingHide_) {
        engine::StopRoutine(pendingHide_);
        pendingHide_ = {};
    }
    const bool wasShown = isActived;
    UIView::Hide();
    // Only a toast that was on screen reports back, so a repeated Hide does not run the callback
    // again.
    if (wasShown && callback) {
        // Called through a copy, because the callback may show another toast, and Refresh would
        // then replace the function while it runs.
        auto done = callback;
        done();
    }
}

engine::Routine UIToast::HideLater(float delay) {
    co_await engine::Wait(delay);
    // Cleared before Hide, which would otherwise try to stop the very routine it is called from.
    pendingHide_ = {};
    Hide();
}
