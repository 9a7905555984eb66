#pragma once
// UILanguages: the language picker, one item per supported language in the localization
// service's order, titled with the language's own name.
//
// Picking an item only moves the selection mark; the language changes when the dialog starts
// to close, and only if the choice differs from the stored language. So picking another
// language and then the stored one again before closing changes nothing.

#include <functional>
#include <map>
#include <string>

#include "ui/ui_dialog.h"
#include "ui/ui_option_settings.h"

namespace engine {
class Button;
class GridLayoutGroup;
class Image;
class Text;
}  // namespace engine

class UILanguagesItem : public engine::Component {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UILanguagesItem";

    engine::Text* titleText = nullptr;
    engine::Image* selectedImage = nullptr;
    // The item's face: green while selected, grey otherwise.
    engine::Image* faceImage = nullptr;
    std::string id;
    std::function<void(const std::string& id)> selectedCallback;
    bool selected = false;

    static engine::Node* Create(engine::Node* parent);
    static bool RegisterPrefab();

    void SetSelected(bool on);
    void OnSelectedButtonClick();
};

class UILanguages : public UIDialog {
public:
    static constexpr const char* kAssetName = "UILanguages";

    engine::Node* gridTrans = nullptr;
    engine::GridLayoutGroup* grid = nullptr;
    std::map<std::string, UILanguagesItem*, std::less<>> itemDict;
    std::string currentSelectedId;

    // `settings` (not owned, may be null) hold the stored language.
    static engine::Node* Create(engine::Node* parent, IUIOptionSettings* settings = nullptr);
    // Registers the dialog and its item template.
    static bool RegisterPrefab(IUIOptionSettings* settings = nullptr);

    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Layout() override;
    void OnClose() override;

    void OnItemSelected(const std::string& id);

private:
    // The stored language: the settings' when installed, else the current one.
    std::string StoredLanguage() const;
    IUIOptionSettings* settings = nullptr;
};
