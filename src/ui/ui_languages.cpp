#include "ui/ui_languages.h"

#include "engine/components.h"
#include "foundation/kx_log.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_option.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr float kTopBarHeight = 96.0f;
constexpr float kGridMargin = 30.0f;
constexpr engine::Vec2 kPortraitCell{280.0f, 88.0f};
constexpr engine::Vec2 kLandscapeCell{340.0f, 80.0f};
constexpr engine::Vec2 kCellSpacing{20.0f, 14.0f};
constexpr int kSmallestTitle = 20;

}  // namespace

engine::Node* UILanguagesItem::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild("UILanguagesItem");
    root->SetSize(kPortraitCell);
    auto* item = root->AddComponent<UILanguagesItem>();
    engine::Button* button = ui::MakeButton(root, "Button", "", kPortraitCell, {}, "Button-Gray");
    ui::Stretch(button->node());
    button->onClick.AddListener([item] { item->OnSelectedButtonClick(); });
    engine::Text* title = ui::MakeLabel(button->node(), "Title", "", {0.0f, 0.0f}, 28);
    ui::Stretch(title->node());
    title->node()->sizeDelta = {-64.0f, 0.0f};
    title->node()->anchoredPosition = {-12.0f, 0.0f};
    title->bold = true;
    // A language's own name stands on one line, drawn a little smaller when it is long
    // ("Bahasa Indonesia").
    title->wrap = false;
    title->minFontSize = kSmallestTitle;
    engine::Node* mark = button->node()->AddChild("Selected");
    mark->SetSize({40.0f, 40.0f});
    mark->anchorMin = mark->anchorMax = {1.0f, 0.5f};
    mark->anchoredPosition = {-30.0f, 0.0f};
    auto* markImage = ui::AddImage(mark, "Selected-Mark", ui::palette::kProgressFill);
    markImage->raycastTarget = false;
    markImage->preserveAspect = true;
    item->titleText = title;
    item->selectedImage = markImage;
    item->faceImage = button->node()->GetComponent<engine::Image>();
    item->SetSelected(false);
    return root;
}

bool UILanguagesItem::RegisterPrefab() {
    return ui::RegisterPrefab(kPrefabPath, [](engine::Node* parent) { return Create(parent); });
}

void UILanguagesItem::SetSelected(bool on) {
    selected = on;
    if (selectedImage) selectedImage->node()->SetActive(on);
    if (faceImage && faceImage->sprite) {
        if (auto sprite = ui::LoadUISprite(on ? "Button-Green" : "Button-Gray"))
            faceImage->sprite = sprite;
    }
}

void UILanguagesItem::OnSelectedButtonClick() {
    if (selectedCallback) selectedCallback(id);
}

engine::Node* UILanguages::Create(engine::Node* parent, IUIOptionSettings* settings) {
    engine::Node* root = ui::MakeDialogSkeleton(parent, kAssetName, "");
    if (engine::Node* title = root->Find("Panel/TopBar/Title")) {
        ui::BindText(title->GetComponent<engine::Text>(), "option.language");
    }
    engine::Node* gridNode = root->Find("Panel")->AddChild("Grid");
    ui::Stretch(gridNode);
    auto* layout = gridNode->AddComponent<engine::GridLayoutGroup>();
    layout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->childAlignment = engine::TextAnchor::UpperCenter;
    layout->spacing = kCellSpacing;
    layout->padding = {kGridMargin, kGridMargin, kTopBarHeight + kGridMargin, kGridMargin};
    auto* view = root->AddComponent<UILanguages>();
    view->settings = settings;
    view->gridTrans = gridNode;
    view->grid = layout;
    root->SetActive(false);
    return root;
}

bool UILanguages::RegisterPrefab(IUIOptionSettings* settings) {
    const bool item = UILanguagesItem::RegisterPrefab();
    return ui::RegisterPrefab(
               std::string("Prefabs/") + kAssetName,
               [settings](engine::Node* parent) { return Create(parent, settings); }) &&
           item;
}

std::string UILanguages::StoredLanguage() const {
    if (settings) return settings->GetLanguage();
    I18NManager* i18n = I18NManager::Instance();
    return i18n ? i18n->GetLanguage() : std::string();
}

void UILanguages::Init() {
    UIDialog::Init();
    if (!gridTrans) return;
    I18NManager* i18n = I18NManager::Instance();
    for (const std::string& language : I18NManager::suportLanguages) {
        engine::Node* node = ui::InstantiatePrefab(UILanguagesItem::kPrefabPath, gridTrans);
        if (!node) {
            KXLog::Error("UILanguages: no item template at {}; building the plain item",
                         UILanguagesItem::kPrefabPath);
            node = UILanguagesItem::Create(gridTrans);
        }
        auto* item = node->GetComponent<UILanguagesItem>();
        if (!item) {
            KXLog::Error("UILanguages: the item template has no UILanguagesItem");
            node->SetActive(false);
            continue;
        }
        node->name = language;
        item->id = language;
        if (item->titleText) {
            item->titleText->text = i18n ? i18n->GetSuportLanguageDesc(language) : language;
            // The name is written in its own script: draw it with a face that covers it.
            item->titleText->language = I18NManager::LanguageTag(language);
        }
        item->selectedCallback = [this](const std::string& id) { OnItemSelected(id); };
        itemDict[language] = item;
    }
    currentSelectedId = StoredLanguage();
    for (auto& [id, item] : itemDict) item->SetSelected(id == currentSelectedId);
}

void UILanguages::Layout() {
    UIDialog::Layout();
    // Over the options it is opened from, exactly.
    if (!isLandscape) PlacePanel(UIOption::kOptionsPanelPos, UIOption::kOptionsPanelSize);
    if (!grid) return;
    const engine::Vec2 cell = isLandscape ? kLandscapeCell : kPortraitCell;
    grid->cellSize = cell;
    grid->constraintCount = isLandscape ? 3 : 2;
    for (auto& [id, item] : itemDict) item->node()->SetSize(cell);
    grid->Rebuild();
}

void UILanguages::OnItemSelected(const std::string& id) {
    if (id == currentSelectedId) return;
    currentSelectedId = id;
    for (auto& [language, item] : itemDict) item->SetSelected(language == currentSelectedId);
}

void UILanguages::OnClose() {
    if (currentSelectedId.empty() || currentSelectedId == StoredLanguage()) return;
    if (I18NManager* i18n = I18NManager::Instance()) i18n->SetLanguage(currentSelectedId);
}
