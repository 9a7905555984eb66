/*
 * Builds one view per style and runs the callbacks behind its buttons. Show turns the style into
 * an asset name and hands the message and both callbacks to the UI manager as a UDMessageBox;
 * Refresh copies them from that data into the view, and the click handlers run the copies.
 * RegisterPrefabs ties Create to the names that AssetName gives, so showing and building meet
 * through the same string. The counter shows_ links Refresh with the click handlers: it tells them
 * whether a callback has opened this very box again.
 */
#include "ui/ui_message_box.h"

#include "engine/components.h"
#include "foundation/kx_log.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Vec2 kBoxSize{600.0f, 400.0f};
constexpr engine::Vec2 kButtonSize{220.0f, 84.0f};
constexpr float kButtonRowY = 36.0f;
constexpr float kButtonGap = 40.0f;

struct ButtonLook {
    const char* key;
    const char* sprite;
};

// Anchors and pivot sit at the bottom centre, so x counts from the middle of the box and
// kButtonRowY is the space left under the button.
engine::Button* AddBoxButton(engine::Node* box, const char* name, ButtonLook look, float x) {
    engine::Button* button =
        ui::MakeButton(box, name, ui::Localized(look.key), kButtonSize, {}, look.sprite);
    engine::Node* node = button->node();
    node->anchorMin = node->anchorMax = {0.5f, 0.0f};
    node->pivot = {0.5f, 0.0f};
    node->anchoredPosition = {x, kButtonRowY};
    if (auto* label = node->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->bold = true;
        text->fontSize = 34;
        // MakeButton already got the translated text; binding the key as well lets the label
        // follow a later change of language.
        ui::BindText(text, look.key);
    }
    return button;
}

}  // namespace

std::string UIMessageBox::AssetName(UIMessageBoxStyle style) {
    switch (style) {
        case UIMessageBoxStyle::OK: return "UIMessageBoxOK";
        case UIMessageBoxStyle::YN: return "UIMessageBoxYN";
        case UIMessageBoxStyle::NY: return "UIMessageBoxNY";
        case UIMessageBoxStyle::Quit: return "UIQuit";
    }
    // Reached only by a value cast from outside the enum; Show takes the empty name as an unknown
    // style.
    return {};
}

UIMessageBox* UIMessageBox::Show(const std::string& message, std::function<void()> ok) {
    return Show(UIMessageBoxStyle::OK, message, std::move(ok), {});
}

UIMessageBox* UIMessageBox::Show(UIMessageBoxStyle style, const std::string& message,
                                 std::function<void()> ok, std::function<void()> cancel) {
    const std::string asset = AssetName(style);
    if (asset.empty()) {
        KXLog::Warning("UIMessageBox: unknown style {}", static_cast<int>(style));
        return nullptr;
    }
    UIManager* manager = UIManager::Instance();
    if (!manager) {
        KXLog::Warning("UIMessageBox: no UI manager to show \"{}\"", message);
        return nullptr;
    }
    UDMessageBox data{message, std::move(ok), std::move(cancel)};
    // The cast gives nullptr when the manager returns no view or one of another class, so callers
    // must check the result.
    return dynamic_cast<UIMessageBox*>(manager->Show(asset, std::move(data)));
}

engine::Node* UIMessageBox::Create(engine::Node* parent, UIMessageBoxStyle style) {
    engine::Node* box = ui::MakePopUpSkeleton(parent, AssetName(style), kBoxSize);
    engine::Node* root = box->parent();
    engine::Text* content = ui::MakeLabel(box, "Content", "", {kBoxSize.x - 80.0f, 200.0f}, 34,
                                          ui::palette::kDarkLabel);
    content->node()->anchoredPosition = {0.0f, 60.0f};

    // Half of one button plus one gap: (220 + 40) / 2 = 130, so the centres lie at -130 and 130
    // and the inner edges are 40 apart.
    const float left = -(kButtonSize.x + kButtonGap) * 0.5f;
    const float right = -left;
    const ButtonLook yes{"msg.yes", "Button-Green"};
    const ButtonLook no{"msg.no", "Button-Gray"};
    engine::Button* ok = nullptr;
    engine::Button* cancel = nullptr;
    switch (style) {
        case UIMessageBoxStyle::OK:
            ok = AddBoxButton(box, "OkButton", {"msg.ok", "Button-Green"}, 0.0f);
            break;
        case UIMessageBoxStyle::YN:
            ok = AddBoxButton(box, "OkButton", yes, left);
            cancel = AddBoxButton(box, "CancelButton", no, right);
            break;
        case UIMessageBoxStyle::NY:
            // Only the sides change here. The yes button remains okButton, so the callbacks follow
            // the meaning of a button and not its position.
            cancel = AddBoxButton(box, "CancelButton", no, left);
            ok = AddBoxButton(box, "OkButton", yes, right);
            break;
        case UIMessageBoxStyle::Quit:
            cancel = AddBoxButton(box, "CancelButton", {"msg.cancel", "Button-Gray"}, left);
            ok = AddBoxButton(box, "OkButton", {"msg.quit", "Button-Orange"}, right);
            break;
    }

    auto* view = root->AddComponent<UIMessageBox>();
    view->okButton = ok;
    // Stays null for the OK style, which has one button; Init checks for that.
    view->cancelButton = cancel;
    view->contentText = content;
    view->messageBoxTrans = box;
    view->box = box;
    view->uiAnimation = box->AddComponent<UIAnimation>();
    root->SetActive(false);
    return root;
}

bool UIMessageBox::RegisterPrefabs() {
    bool all = true;
    for (UIMessageBoxStyle style : {UIMessageBoxStyle::OK, UIMessageBoxStyle::YN,
                                    UIMessageBoxStyle::NY, UIMessageBoxStyle::Quit}) {
        // The call stands left of && so that it runs for each style even after an earlier one
        // failed. With `all` first, one failure would skip the rest.
        all = ui::RegisterPrefab("Prefabs/" + AssetName(style),
                                 [style](engine::Node* parent) { return Create(parent, style); }) &&
              all;
    }
    return all;
}

void UIMessageBox::Init() {
    if (okButton) okButton->onClick.AddListener([this] { OnOkClick(); });
    if (cancelButton) cancelButton->onClick.AddListener([this] { OnCancelClick(); });
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
}

void UIMessageBox::Refresh() {
    // Counted before the data is checked, so a show without a UDMessageBox counts too; it leaves
    // the previous text and callbacks in place.
    ++shows_;
    const auto* box = DataAs<UDMessageBox>();
    if (!box) return;
    if (contentText) {
        contentText->text = box->message;
        // The message arrives as finished text without a key, so it can only be tagged, not bound.
        ui::TagWithLanguage(contentText);
    }
    okCallback = box->okCallback;
    cancelCallback = box->cancelCallback;
}

void UIMessageBox::OnOkClick() {
    if (!isActived || IsClosing()) return;
    // The callback may show this box again with new data; keep our own copy while it runs.
    auto callback = okCallback;
    // Say shows_ is 3 here. If the callback shows this box again and Refresh runs, it becomes 4,
    // the comparison below fails and the new message stays up. The count is read after the
    // callback, so the callback must not destroy the box.
    const int shown = shows_;
    if (callback) callback();
    // A callback that opened this box again with new data keeps it open.
    if (shows_ == shown) Hide();
}

void UIMessageBox::OnCancelClick() {
    if (!isActived || IsClosing()) return;
    // An empty callback is allowed, as in the quit question: the button then just closes the box.
    auto callback = cancelCallback;
    const int shown = shows_;
    if (callback) callback();
    if (shows_ == shown) Hide();
}
