#pragma once
// A headless engine with resources, a UI manager and a few test views registered as prefabs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/resources.h"
#include "foundation/event_manager.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_dialog.h"
#include "ui/ui_manager.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace uitest {

// Widgets drawn with the generated interface atlas (loaded once per test program), for tests
// that render frames to look at.
inline void UseInterfaceAtlas(engine::Resources& resources) {
    static const std::vector<std::shared_ptr<engine::Sprite>> sprites =
        resources.LoadAll("Texture/UI");
    ui::SetUISpriteLoader([](std::string_view name) -> std::shared_ptr<engine::Sprite> {
        for (const auto& s : sprites)
            if (s->name == name) return s;
        return nullptr;
    });
}

// Screen texts in English, from the shipped translation tables.
inline void UseEnglishTexts(engine::Resources& resources) {
    I18NManager::Create()->Table().Load(resources, I18NManager::kTableFolder,
                                        I18NManager::suportLanguages);
    I18NManager::Create()->Table().SetCurrentLanguage("English");
}

// The stage of the tests that render frames to look at: a headless engine over the shipped
// assets, widgets drawn with the interface atlas, English texts, and a felt-green table canvas
// filling the reference area behind the interface.
struct FrameStage {
    engine::HeadlessEngine head;
    engine::Resources resources{
        std::vector<std::filesystem::path>{std::filesystem::path(KX_BINARY_DIR) / "assets",
                                           std::filesystem::path(KX_SOURCE_DIR) / "assets"}};

    explicit FrameStage(int width = 720, int height = 1280) : head(width, height) {
        head->resources = &resources;
        EventManager::Create();
        UseInterfaceAtlas(resources);
        UseEnglishTexts(resources);
        const engine::Vec2 reference{static_cast<float>(width), static_cast<float>(height)};
        head->CreateCanvas("Table", reference, 0.5f, 0)
            ->node()
            ->AddComponent<engine::Image>()
            ->color = engine::Color::FromRGBA8(30, 110, 60);
    }
};

// Counts the calls the framework makes, to check Init once and Refresh/Layout per show.
template <class Base>
class Counted : public Base {
public:
    int inits = 0, refreshes = 0, layouts = 0, hides = 0;
    void Init() override {
        ++inits;
        Base::Init();
    }
    void Refresh() override { ++refreshes; }
    void Layout() override {
        ++layouts;
        Base::Layout();
    }
    void Hide() override {
        ++hides;
        Base::Hide();
    }
};

// Full-screen dialogs that hide the others (options, theme) and ones that do not (statistics,
// daily).
class HideOtherDialog : public Counted<UIDialog> {};
class NoneDialog : public Counted<UIDialog> {
public:
    UIMode GetUIMode() const override { return UIMode::None; }
};
class FixedBar : public Counted<UIView> {
public:
    UIType GetUIType() const override { return UIType::Fixed; }
};

class UITest : public ::testing::Test {
protected:
    UITest() : resources_(std::vector<std::filesystem::path>{}) {
        head_->resources = &resources_;
        NoAtlas();
        EventManager::Create();
        manager_ = UIManager::Create();
        manager_->playSound = [this](std::string_view name) { sounds_.emplace_back(name); };
        head_.Run(1);
    }
    ~UITest() override { ui::SetUISpriteLoader(nullptr); }

public:
    // Widgets drawn in plain colours, as before the artwork exists.
    static void NoAtlas() {
        ui::SetUISpriteLoader([](std::string_view) { return std::shared_ptr<engine::Sprite>(); });
    }

protected:
    template <class T>
    void RegisterDialog(const std::string& name) {
        resources_.RegisterPrefab("Prefabs/" + name, [name](engine::Node* parent) {
            engine::Node* root = ui::MakeDialogSkeleton(parent, name, name);
            root->AddComponent<T>();
            return root;
        });
    }
    template <class T>
    void RegisterView(const std::string& name) {
        resources_.RegisterPrefab("Prefabs/" + name, [name](engine::Node* parent) {
            engine::Node* root = parent->AddChild(name);
            root->AddComponent<T>();
            return root;
        });
    }
    // Runs frames until every slide and clip has ended.
    void Settle() { head_.RunFor(1.0); }

    engine::HeadlessEngine head_;
    engine::Resources resources_;
    UIManager* manager_ = nullptr;
    std::vector<std::string> sounds_;
};

}  // namespace uitest
