/*
 * Runs the rating box and the stored record behind it. RateManager reads its values from a remote
 * string and tells whether the player's wins suffice for asking. UIRate builds the box, resets it
 * in Refresh and takes one star click, which goes out through the hooks and then closes the box by
 * a delayed routine that ends with the caller's callback. RateCtrlSaveDate can supply those hooks,
 * backed by player prefs.
 */
#include "ui/ui_rate.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_timings.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Vec2 kBoxSize{620.0f, 460.0f};
constexpr engine::Vec2 kStarSize{92.0f, 92.0f};
constexpr float kStarGap = 14.0f;

// Succeeds only when the number uses up the whole text: "12" gives 12, while "12a", " 12", "+5",
// an empty text or a value too large for int return false and leave `out` untouched.
bool ParseInt(std::string_view text, int& out) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// Exists() comes first so that a message arriving without a manager never reaches Instance().
// Without a remoteString hook ReadSwitch gets an empty text and keeps its values.
void OnAdConfigReady() {
    if (!RateManager::Exists()) return;
    RateManager* rate = RateManager::Instance();
    const std::string value =
        rate->hooks.remoteString ? rate->hooks.remoteString("rate_switch") : "";
    rate->ReadSwitch(value);
}

}  // namespace

RateCtrlSaveDate RateCtrlSaveDate::Load() {
    RateCtrlSaveDate record;
    const std::string text = KXPlayerPrefs::GetString(kKey);
    if (text.empty()) return record;
    // Absent keys take 0 and false, but a value of the wrong type throws just as broken JSON does,
    // and both end in the catch.
    try {
        const nlohmann::json json = nlohmann::json::parse(text);
        record.askedRateTime = json.value("askedRateTime", 0);
        record.isRated = json.value("isRated", false);
    } catch (const std::exception& e) {
        KXLog::Warning("{}: stored record unreadable ({}); a fresh one is used", kKey, e.what());
        // A new object rather than `record`, which may already hold askedRateTime when isRated was
        // the field that threw.
        return {};
    }
    return record;
}

void RateCtrlSaveDate::Save() const {
    const nlohmann::json json{{"askedRateTime", askedRateTime}, {"isRated", isRated}};
    KXPlayerPrefs::SaveString(kKey, json.dump());
}

// Replaces three hooks of `base` and passes the rest through. Each lambda loads the record again
// before changing it, so fields saved in the meantime are kept.
UIRateHooks RateCtrlSaveDate::Hooks(UIRateHooks base) {
    base.isRated = [] { return Load().isRated; };
    base.setRated = [] {
        RateCtrlSaveDate record = Load();
        record.isRated = true;
        record.Save();
    };
    base.rate = [](int stars, const std::string& storeId) {
        RateCtrlSaveDate record = Load();
        record.isRated = true;
        record.Save();
        KXLog::Debug("RateController Rate star = {} , appId : {}", stars, storeId);
    };
    return base;
}

void RateManager::Init() {
    // The listener reaches the manager through Instance(), so it never outlives it.
    Messenger::AddListener<>(KX::MessengerNames::MESSAGE_ADCONFIG_READY, [] { OnAdConfigReady(); });
}

// Expects two integers joined by exactly one underscore. "1_5" sets `on` to true and showAfterWin
// to 5; "x_5" changes only showAfterWin, since each half is parsed on its own. "15" and "1_5_2"
// change nothing.
void RateManager::ReadSwitch(const std::string& value) {
    if (!value.empty()) {
        const size_t split = value.find('_');
        if (split != std::string::npos && value.find('_', split + 1) == std::string::npos) {
            int first = 0, second = 0;
            if (ParseInt(std::string_view(value).substr(0, split), first)) on = first == 1;
            if (ParseInt(std::string_view(value).substr(split + 1), second)) showAfterWin = second;
        }
    }
    KXLog::Info("RateManager on:{},showAfterWin:{}", on, showAfterWin);
}

// The threshold is inclusive: with showAfterWin at 5, four wins answer false and five answer true,
// provided the player is not yet marked as rated.
bool RateManager::ShowRate(int totalWins) const {
    if (!hooks.isRated) return false;  // no rate controller: nothing could record the answer
    return !hooks.isRated() && totalWins >= showAfterWin;
}

// The callback travels inside the message box data, from which Refresh fills closeCallback. The
// result is null without a manager or when the view shown is not a UIRate.
UIRate* UIRate::Show(std::function<void()> callback) {
    UIManager* manager = UIManager::Instance();
    if (!manager) return nullptr;
    return dynamic_cast<UIRate*>(
        manager->Show(kAssetName, UDMessageBox{"", std::move(callback), {}}));
}

engine::Node* UIRate::Create(engine::Node* parent, UIRateHooks collaborators) {
    engine::Node* box = ui::MakePopUpSkeleton(parent, kAssetName, kBoxSize);
    // The view sits on the box's parent, so deactivating its node hides the whole pop-up, while
    // the clips play on the box alone.
    engine::Node* root = box->parent();
    auto* view = root->AddComponent<UIRate>();
    view->hooks = std::move(collaborators);

    engine::Text* title =
        ui::MakeLabel(box, "Title", "", {kBoxSize.x - 60.0f, 70.0f}, 40, ui::palette::kDarkLabel);
    title->bold = true;
    title->node()->anchoredPosition = {0.0f, kBoxSize.y * 0.5f - 64.0f};
    ui::BindText(title, "rate.title");

    engine::Node* row = box->AddChild("Stars");
    row->SetSize({kStarCount * kStarSize.x + (kStarCount - 1) * kStarGap, kStarSize.y});
    row->anchoredPosition = {0.0f, 50.0f};
    for (int i = 0; i < kStarCount; ++i) {
        engine::Button* star =
            ui::MakeButton(row, "Star" + std::to_string(i + 1), "", kStarSize, {}, "Star-Empty");
        // The step is 92 + 14 = 106, so the first star sits at -212 and the third at 0. The 2.0 is
        // the middle index of a five-star row and must change along with kStarCount.
        star->node()->anchoredPosition = {(static_cast<float>(i) - 2.0f) * (kStarSize.x + kStarGap),
                                          0.0f};
        if (!ui::LoadUISprite("Star-Empty"))
            star->node()->GetComponent<engine::Image>()->color = ui::palette::kToggleOff;
        // SelectStars and SelectedStars find this overlay by its name, so the name must match
        // theirs.
        engine::Node* selected = star->node()->AddChild("Selected");
        ui::Stretch(selected);
        ui::AddImage(selected, "Star-Selected", ui::palette::kProgressFill)->raycastTarget = false;
        selected->SetActive(false);
        view->stars.push_back(star);
    }

    engine::Text* tip =
        ui::MakeLabel(box, "RateTip", "", {kBoxSize.x - 60.0f, 60.0f}, 28, ui::palette::kDarkLabel);
    tip->node()->anchoredPosition = {0.0f, -40.0f};
    ui::BindText(tip, "rate.tip");
    // Takes the same place and size as the tip; Refresh shows one of the two, depending on the
    // platform.
    engine::Node* blank = box->AddChild("RateiOSBlank");
    blank->SetSize({kBoxSize.x - 60.0f, 60.0f});
    blank->anchoredPosition = {0.0f, -40.0f};

    engine::Button* close = ui::MakeButton(box, "CloseButton", ui::Localized("rate.later"),
                                           {220.0f, 84.0f}, {}, "Button-Gray");
    close->node()->anchorMin = close->node()->anchorMax = {0.5f, 0.0f};
    close->node()->pivot = {0.5f, 0.0f};
    close->node()->anchoredPosition = {0.0f, 36.0f};
    if (engine::Node* label = close->node()->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->bold = true;
        ui::BindText(text, "rate.later");
    }

    view->closeButton = close;
    view->messageBoxTrans = box;
    view->box = box;
    view->rateTip = tip->node();
    view->rateiOSBlank = blank;
    view->uiAnimation = box->AddComponent<UIAnimation>();
    // Starts inactive, so building the prefab does not yet show it.
    root->SetActive(false);
    return root;
}

bool UIRate::RegisterPrefab(UIRateHooks collaborators) {
    // The lambda keeps its own hooks and copies them into each view, so one registration can serve
    // several builds.
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators);
                              });
}

// Meant to run once per view: it adds listeners without clearing earlier ones, so a second call
// would double them.
void UIRate::Init() {
    for (engine::Button* star : stars)
        star->onClick.AddListener([this, star] { OnStarChanged(star); });
    if (closeButton) closeButton->onClick.AddListener([this] { OnRateCloseClick(); });
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
}

void UIRate::Refresh() {
    const bool iOS = hooks.platform == UIStorePlatform::IOS;
    if (rateTip) rateTip->SetActive(!iOS);
    if (rateiOSBlank) rateiOSBlank->SetActive(iOS);
    // The same view can be shown again, and a hadRate left over from the last showing would block
    // its star clicks.
    hadRate = false;
    SelectStars(0);
    const auto* data = DataAs<UDMessageBox>();
    // Without data the callback is cleared, so one from an earlier showing cannot run again.
    closeCallback = data ? data->okCallback : nullptr;
    // Asked once: from now on the request is not made again, rated or not.
    if (hooks.setRated) hooks.setRated();
}

void UIRate::Active() {
    // UIPopUp's own handle is private and covers only its own Hide, so a running CloseRoutine has
    // to be stopped here, or it would hide the reopened box.
    if (closing_) {
        engine::StopRoutine(closing_);
        closing_ = {};
    }
    UIPopUp::Active();
}

void UIRate::Hide() {
    // Unlike the base's Hide, a second call while closing is ignored, so the wait is not
    // restarted.
    if (closing_) return;
    closing_ = engine::StartRoutine(CloseRoutine(), node());
}

engine::Routine UIRate::CloseRoutine() {
    co_await engine::Wait(kCloseDelay);
    if (uiAnimation) uiAnimation->Play(closeClip);
    co_await engine::Wait(ui::timing::kPopUpCloseWait);
    closing_ = {};
    node()->SetActive(false);
    isActived = false;
    // Runs last, with the node hidden and closing_ cleared, so a callback that shows the box again
    // is not undone by this routine. The local copy keeps the function alive if Refresh replaces
    // closeCallback during the call.
    if (auto callback = closeCallback) callback();
}

// Lights the first `count` stars: 3 lights indexes 0 to 2, and 0 clears the row.
void UIRate::SelectStars(int count) {
    for (int i = 0; i < static_cast<int>(stars.size()); ++i)
        if (engine::Node* selected = stars[i]->node()->Find("Selected"))
            selected->SetActive(i < count);
}

int UIRate::SelectedStars() const {
    int count = 0;
    for (engine::Button* star : stars)
        if (engine::Node* selected = star->node()->Find("Selected");
            selected && selected->activeSelf())
            ++count;
    return count;
}

// The star's place gives the score, so stars[3] counts as 4; a button outside the list leaves 0
// and is ignored. Setting hadRate before the hooks run lets just one click count per showing.
void UIRate::OnStarChanged(engine::Button* star) {
    if (hadRate || closing_) return;
    int count = 0;
    for (int i = 0; i < static_cast<int>(stars.size()); ++i)
        if (stars[i] == star) count = i + 1;
    if (count == 0) return;
    hadRate = true;
    SelectStars(count);
    const auto& h = hooks;
    const std::string storeId = h.platform == UIStorePlatform::IOS ? h.iOSStoreId : std::string();
    if (h.rate) h.rate(count, storeId);
    if (h.reportStars) h.reportStars(count);
    Hide();
}
