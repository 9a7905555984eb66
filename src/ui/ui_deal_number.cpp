/*
 * Builds the deal number pop-up, feeds it from the keyboard and turns the typed digits into a
 * checked number. Create lays out the node tree, Init connects the buttons and the engine's input
 * signals, and Refresh starts an empty entry from the data passed to Show. Typed text goes into
 * DealNumberEntry, and the message line and the field are then written again from the result. A
 * valid number closes the box and is handed to the callback. The input handlers first ask
 * Accepting, so a box that is closing ignores keys and clicks.
 */
#include "ui/ui_deal_number.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_focus.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Vec2 kBoxSize{640.0f, 560.0f};
constexpr engine::Vec2 kButtonSize{220.0f, 84.0f};
constexpr engine::Vec2 kFieldSize{420.0f, 96.0f};
constexpr float kButtonRowY = 36.0f;
constexpr float kButtonGap = 40.0f;
constexpr engine::Color kProblemColor = engine::Color::FromRGBA8(196, 48, 40);
constexpr engine::Color kFieldColor = engine::Color::FromRGBA8(255, 255, 255);
constexpr engine::Color kFrameColor = engine::Color::FromRGBA8(120, 126, 136);

// Anchor and pivot are both at the bottom centre, so x is measured from the middle of the box and
// kButtonRowY is the space left under the button.
engine::Button* AddBoxButton(engine::Node* box, const char* name, const char* key,
                             const char* sprite, float x) {
    engine::Button* button = ui::MakeButton(box, name, ui::Localized(key), kButtonSize, {}, sprite);
    engine::Node* node = button->node();
    node->anchorMin = node->anchorMax = {0.5f, 0.0f};
    node->pivot = {0.5f, 0.0f};
    node->anchoredPosition = {x, kButtonRowY};
    if (auto* label = node->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->bold = true;
        text->fontSize = 34;
        ui::BindText(text, key);
    }
    return button;
}

// The bytes of a multi-byte UTF-8 character fall outside this range whether char is signed or not,
// so such a character counts as no digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- DealNumberEntry

DealNumberEntry::Problem DealNumberEntry::Type(std::string_view text) {
    // A bad character does not end the loop: "1a2" adds 1 and 2 and still returns NotADigit.
    Problem problem = Problem::None;
    for (char c : text) {
        if (!IsDigit(c)) {
            problem = Problem::NotADigit;
            continue;
        }
        // Digits beyond the tenth are dropped without a problem being reported.
        if (digits_.size() < kMaxDigits) digits_.push_back(c);
    }
    return problem;
}

void DealNumberEntry::Backspace() {
    if (!digits_.empty()) digits_.pop_back();
}

// Deal numbers start at 1, which leaves 0 free to mean failure. The caller may pass a null `why`
// if the reason does not matter.
uint32_t DealNumberEntry::Number(Problem* why) const {
    auto fail = [why](Problem p) {
        if (why) *why = p;
        return 0u;
    };
    if (digits_.empty()) return fail(Problem::Empty);
    // Ten digits at most: the value fits in 64 bits whatever they are.
    uint64_t value = 0;
    // Leading zeros do no harm: "042" goes through 0 and 4 to 42.
    for (char c : digits_) value = value * 10 + static_cast<uint64_t>(c - '0');
    // The range is checked in 64 bits, before narrowing: 9999999999 would not fit in 32 bits and
    // could wrap round to a number that looks valid. A maximum of 0 refuses every number.
    if (value < 1 || value > maxNumber_) return fail(Problem::OutOfRange);
    if (why) *why = Problem::None;
    return static_cast<uint32_t>(value);
}

// ---- UIDealNumber

UIDealNumber* UIDealNumber::Show(uint32_t maxNumber, std::function<void(uint32_t)> deal) {
    // Without a manager the callback is never called, so the caller has to look at the returned
    // pointer.
    UIManager* manager = UIManager::Instance();
    if (!manager) {
        KXLog::Warning("UIDealNumber: no UI manager to show the dialog");
        return nullptr;
    }
    return manager->Show<UIDealNumber>(UDDealNumber{maxNumber, std::move(deal)});
}

engine::Node* UIDealNumber::Create(engine::Node* parent) {
    // The skeleton returns the inner box. Its parent is the root, which carries the view and is
    // what the prefab returns.
    engine::Node* box = ui::MakePopUpSkeleton(parent, kAssetName, kBoxSize);
    engine::Node* root = box->parent();

    engine::Text* title = ui::MakeLabel(box, "Title", ui::Localized("dealNumber.title"),
                                        {kBoxSize.x - 60.0f, 60.0f}, 40, ui::palette::kDarkLabel);
    title->bold = true;
    ui::BindText(title, "dealNumber.title");
    title->node()->anchoredPosition = {0.0f, 210.0f};

    engine::Text* prompt =
        ui::MakeLabel(box, "Prompt", "", {kBoxSize.x - 80.0f, 80.0f}, 30, ui::palette::kDarkLabel);
    prompt->node()->anchoredPosition = {0.0f, 130.0f};

    // A white field in a grey frame.
    engine::Node* frame =
        ui::MakePanel(box, "FieldFrame", {kFieldSize.x + 8.0f, kFieldSize.y + 8.0f}, "");
    // The frame is 428 by 104 around a field of 420 by 96, which leaves a grey edge 4 units wide
    // on each side.
    if (auto* image = frame->GetComponent<engine::Image>()) image->color = kFrameColor;
    frame->anchoredPosition = {0.0f, 30.0f};
    engine::Node* field = ui::MakePanel(frame, "Field", kFieldSize, "");
    if (auto* image = field->GetComponent<engine::Image>()) image->color = kFieldColor;
    engine::Text* digits =
        ui::MakeLabel(field, "Digits", "", kFieldSize, 52, ui::palette::kDarkLabel);
    digits->bold = true;

    engine::Text* message =
        ui::MakeLabel(box, "Message", "", {kBoxSize.x - 60.0f, 70.0f}, 28, kProblemColor);
    message->node()->anchoredPosition = {0.0f, -60.0f};

    // Half of 220 + 40 gives centres at -130 and 130. The buttons then cover -240 to -20 and 20 to
    // 240, with the gap of 40 between them.
    const float left = -(kButtonSize.x + kButtonGap) * 0.5f;
    engine::Button* cancel =
        AddBoxButton(box, "CancelButton", "dealNumber.cancel", "Button-Gray", left);
    engine::Button* deal =
        AddBoxButton(box, "DealButton", "dealNumber.deal", "Button-Green", -left);

    auto* view = root->AddComponent<UIDealNumber>();
    view->promptText = prompt;
    view->fieldText = digits;
    view->messageText = message;
    view->dealButton = deal;
    view->cancelButton = cancel;
    view->box = box;
    box->AddComponent<UIAnimation>();
    root->SetActive(false);
    return root;
}

bool UIDealNumber::RegisterPrefab() {
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [](engine::Node* parent) { return Create(parent); });
}

void UIDealNumber::Init() {
    if (dealButton) dealButton->onClick.AddListener([this] { OnDealClick(); });
    if (cancelButton) cancelButton->onClick.AddListener([this] { OnCancelClick(); });
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
    if (engine::HasCurrent()) {
        engine::Input& input = engine::Current().GetInput();
        // The engine's input can outlive this view and the listener holds a bare `this`, so the
        // ids are kept for OnDestroy to remove both listeners.
        textListener_ = input.onText.AddListener([this](const std::string& t) { OnText(t); });
        keyListener_ = input.onKeyDown.AddListener([this](const engine::KeyEvent& k) { OnKey(k); });
    }
}

void UIDealNumber::OnDestroy() {
    // With no current engine there is no input left to detach from. An id still at 0 means that
    // Init never added that listener.
    if (!engine::HasCurrent()) return;
    engine::Input& input = engine::Current().GetInput();
    if (textListener_) input.onText.RemoveListener(textListener_);
    if (keyListener_) input.onKeyDown.RemoveListener(keyListener_);
}

void UIDealNumber::Refresh() {
    // Runs with fresh data for a showing, so digits from an earlier one are gone. Missing data
    // gives a maximum of 0 and no callback, and then no number can be dealt.
    const auto* data = DataAs<UDDealNumber>();
    entry_ = DealNumberEntry(data ? data->maxNumber : 0);
    deal_ = data ? data->deal : nullptr;
    if (promptText) {
        promptText->text = I18NManager::FormatPattern(ui::Localized("dealNumber.prompt"),
                                                      {std::to_string(entry_.MaxNumber())});
        ui::TagWithLanguage(promptText);
    }
    ShowProblem(DealNumberEntry::Problem::None);
    ShowDigits();
}

void UIDealNumber::OnText(const std::string& text) {
    if (!Accepting()) return;
    const DealNumberEntry::Problem problem = entry_.Type(text);
    // Text made only of digits returns None, so typing on also clears an earlier message.
    ShowProblem(problem);
    ShowDigits();
}

void UIDealNumber::OnKey(const engine::KeyEvent& key) {
    if (!Accepting()) return;
    if (key.key == SDLK_BACKSPACE) {
        entry_.Backspace();
        ShowProblem(DealNumberEntry::Problem::None);
        ShowDigits();
    } else if ((key.key == SDLK_RETURN || key.key == SDLK_KP_ENTER) && !key.repeat) {
        // Only a fresh press confirms. The repeats of a held Enter take the branch below, so
        // holding the key cannot deal.
        OnDealClick();
    } else {
        // Returns before the key is marked as spent, which leaves Tab and the arrows to the focus
        // ring.
        return;
    }
    // Used here: the ring neither presses a button with it nor, once the box is gone, wakes on
    // the bars.
    if (engine::HasCurrent()) SpendArrivingKey(engine::Current().GetInput());
}

void UIDealNumber::OnDealClick() {
    if (!Accepting()) return;
    DealNumberEntry::Problem problem = DealNumberEntry::Problem::None;
    const uint32_t number = entry_.Number(&problem);
    if (number == 0) {
        ShowProblem(problem);
        return;
    }
    KXLog::Info("UIDealNumber: deal {}", number);
    // The callback is copied before Hide, so the call after it does not depend on what closing
    // does to this view's members. By the time it runs, the box has already been told to close.
    auto deal = deal_;
    Hide();
    if (deal) deal(number);
}

void UIDealNumber::OnCancelClick() {
    if (!Accepting()) return;
    Hide();
}

void UIDealNumber::ShowProblem(DealNumberEntry::Problem problem) {
    // Recorded before the null check, so ShownProblem answers correctly even without a message
    // text.
    shown_ = problem;
    if (!messageText) return;
    switch (problem) {
        case DealNumberEntry::Problem::None: messageText->text.clear(); break;
        case DealNumberEntry::Problem::NotADigit:
            messageText->text = ui::Localized("dealNumber.digitsOnly");
            break;
        case DealNumberEntry::Problem::Empty:
            messageText->text = ui::Localized("dealNumber.empty");
            break;
        case DealNumberEntry::Problem::OutOfRange:
            // The message quotes the digits as typed. They stay in the entry, so the player can
            // correct them with Backspace.
            messageText->text =
                I18NManager::FormatPattern(ui::Localized("dealNumber.outOfRange"),
                                           {entry_.Digits(), std::to_string(entry_.MaxNumber())});
            break;
    }
    ui::TagWithLanguage(messageText);
}

// The caret exists only in the displayed text and never enters entry_, so an empty entry shows the
// caret alone.
void UIDealNumber::ShowDigits() {
    // The caret stands after the digits.
    if (fieldText) fieldText->text = entry_.Digits() + "|";
}
