#include "ui/ui_loading_scene.h"

#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_animation.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_timings.h"
#include "ui/ui_widgets.h"

namespace {

void Run(const std::function<void()>& step) {
    if (step) step();
}

}  // namespace

UILoadingScene* UILoadingScene::Create(engine::Node* parent) {
    using engine::Color;
    engine::Node* root = parent->AddChild("UILoadingScene");
    ui::Stretch(root);
    root->SetActive(false);
    auto* background = root->AddComponent<engine::Image>();
    background->color = ui::palette::kCoverBackground;

    engine::Node* logo = ui::MakeLogo(root, "Logo");
    logo->anchoredPosition = {0.0f, 140.0f};
    logo->SetActive(false);

    engine::Node* bar = root->AddChild("Progress");
    bar->anchoredPosition = {0.0f, -300.0f};
    bar->SetSize({460.0f, 22.0f});
    bar->AddComponent<engine::Image>()->color = ui::palette::kProgressTrack;
    engine::Node* fillNode = bar->AddChild("Fill");
    ui::Stretch(fillNode);
    fillNode->anchorMax = {0.0f, 1.0f};
    auto* fill = fillNode->AddComponent<engine::Image>();
    fill->color = ui::palette::kProgressFill;

    engine::Node* textNode = root->AddChild("TextLoading");
    textNode->anchoredPosition = {0.0f, -350.0f};
    textNode->SetSize({300.0f, 50.0f});
    auto* text = textNode->AddComponent<engine::Text>();
    text->fontSize = 34;
    text->color = ui::palette::kLabel;
    text->text = "0%";

    auto* cover = root->AddComponent<UILoadingScene>();
    cover->textLoading = text;
    cover->logo = logo;
    cover->logoAnim = logo->AddComponent<UIAnimation>();
    cover->animCallback = cover->logoAnim;
    cover->progressFill = fill;
    return cover;
}

bool UILoadingScene::RegisterPrefab() {
    return ui::RegisterPrefab(kPrefabPath,
                              [](engine::Node* parent) { return Create(parent)->node(); });
}

void UILoadingScene::Show() { node()->SetActive(true); }

bool UILoadingScene::IsShow() const { return node()->activeSelf(); }

void UILoadingScene::Start() {
    if (engine::HasCurrent()) engine::Current().SetTargetFrameRate(ui::timing::kLoadingFrameRate);
    if (animCallback) {
        animCallback->onAnimEnd = [this] {
            // The logo clip may be played again later; the count runs once.
            if (loadingStarted_) return;
            loadingStarted_ = true;
            engine::StartRoutine(LoadingRoutine(), node());
        };
    }
    node()->SetActive(true);
    engine::StartRoutine(LogoRoutine(), node());
}

engine::Routine UILoadingScene::LogoRoutine() {
    co_await engine::Wait(ui::timing::kLogoDelay);
    if (logo) logo->SetActive(true);
    if (logoAnim) {
        logoAnim->Play(ui::AnimClips::LoadingLogo);
    } else if (!loadingStarted_) {
        // A cover without a logo animation still has to load.
        KXLog::Warning("[UI] loading cover has no logo animation; loading at once");
        loadingStarted_ = true;
        engine::StartRoutine(LoadingRoutine(), node());
    }
}

void UILoadingScene::SetPercent(int percent) {
    percent_ = percent;
    if (textLoading) textLoading->text = std::to_string(percent) + "%";
    // The bar's fill reaches across its share of the track.
    if (progressFill) progressFill->node()->anchorMax.x = static_cast<float>(percent) / 100.0f;
}

engine::Routine UILoadingScene::LoadingRoutine() {
    SetPercent(0);
    co_await engine::NextFrame();
    SetPercent(15);
    co_await engine::Wait(ui::timing::kLoadingAfter15);
    SetPercent(20);
    Run(steps.createSoundManager);
    co_await engine::NextFrame();
    SetPercent(30);
    Run(steps.createSettingManager);
    co_await engine::NextFrame();
    SetPercent(35);
    co_await engine::NextFrame();
    SetPercent(40);
    Run(steps.createPlayerManager);
    SetPercent(50);
    co_await engine::NextFrame();
    SetPercent(55);
    co_await engine::NextFrame();
    SetPercent(65);
    co_await engine::NextFrame();
    SetPercent(75);
    co_await engine::NextFrame();
    // The menu loads the chosen backdrop without a cross-fade.
    if (EventManager* events = EventManager::Instance())
        events->PostMessageData(MsgType::UI_Backdrop_Changed, false);
    co_await engine::NextFrame();
    Run(steps.createLevelManager);
    co_await engine::NextFrame();
    SetPercent(78);
    Run(steps.initSdk);
    co_await engine::NextFrame();
    SetPercent(81);
    co_await engine::NextFrame();
    for (int percent = 82; percent <= 100; ++percent) {
        SetPercent(percent);
        if (percent < 100) co_await engine::NextFrame();
    }
    co_await engine::Wait(ui::timing::kLoadingAfter100);
    Run(steps.reportLoaded);
    node()->SetActive(false);
    if (loadComplete) loadComplete();
}
