/*
 * Shows one item per card face style and applies a pick at once. Styles are numbers in the hooks
 * but text in the picker: Init and StoredId write them with std::to_string, and OnItemSelected
 * turns the picked id back with ParseStyle before storing it and posting the change. Each item
 * holds the previews of all kStyleCount styles, and ShowStyle leaves one visible.
 */
#include "ui/ui_theme_card_front.h"

#include <charconv>
#include <optional>

#include "engine/components.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_prefabs.h"

namespace {

// Two large previews side by side, in the middle of the panel.
constexpr engine::Vec2 kCell{260.0f, 300.0f};
constexpr engine::Vec2 kSpacing{50.0f, 0.0f};
constexpr int kColumns = 2;
constexpr float kPortraitTop = 290.0f;
constexpr float kLandscapeTop = 120.0f;

// The whole text as an integer; nothing for anything else.
std::optional<int> ParseStyle(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The conversion stops at the first character that does not fit, so the end check rejects
    // "1a", which would otherwise pass as 1. A leading space or plus sign and a number too large
    // for int are rejected too, while "-1" gives -1.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

engine::Node* UICardFrontStyleItem::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild("UICardFrontStyleItem");
    root->SetSize(kCell);
    auto* item = root->AddComponent<UICardFrontStyleItem>();
    item->BuildCell();
    // The position in styles is the style number, which ShowStyle and the picture lookup in Init
    // rely on.
    for (int style = 0; style < kStyleCount; ++style)
        item->styles.push_back(AddPreview(item->previewTrans, "Style-" + std::to_string(style)));
    root->SetActive(false);
    return root;
}

bool UICardFrontStyleItem::RegisterPrefab() {
    return ui::RegisterPrefab(kPrefabPath, [](engine::Node* parent) { return Create(parent); });
}

// With style 1, preview 0 is hidden and preview 1 shown. A number outside the list, such as 2 or
// -1, hides them all; the index is cast to int so that a negative style compares correctly.
void UICardFrontStyleItem::ShowStyle(int style) {
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i]) styles[i]->node()->SetActive(static_cast<int>(i) == style);
}

engine::Node* UICardFrontStyle::Create(engine::Node* parent, UICardFrontStyleHooks collaborators) {
    engine::Node* root = MakePickerSkeleton(parent, kAssetName, "theme.cardFront");
    auto* view = root->AddComponent<UICardFrontStyle>();
    view->hooks = std::move(collaborators);
    view->itemObj = UICardFrontStyleItem::kPrefabPath;
    view->SetUpGrid(root, {kCell, kSpacing, kColumns, kPortraitTop},
                    {kCell, kSpacing, kColumns, kLandscapeTop});
    root->SetActive(false);
    return root;
}

bool UICardFrontStyle::RegisterPrefab(UICardFrontStyleHooks collaborators) {
    // Both registrations are tried before the results are combined, so a failed item template does
    // not keep the dialog from being registered.
    const bool item = UICardFrontStyleItem::RegisterPrefab();
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators);
                              }) &&
           item;
}

// Must give the same text as the ids passed to AddItem, or no item would match the stored style.
// An unset hook gives "0", so style 0 is selected and the id is never empty.
std::string UICardFrontStyle::StoredId() const {
    return std::to_string(hooks.cardFrontStyleId ? hooks.cardFrontStyleId() : 0);
}

void UICardFrontStyle::Init() {
    UIDialog::Init();
    const std::vector<int> numbers =
        hooks.cardFrontStyleList ? hooks.cardFrontStyleList() : std::vector<int>{};
    for (int number : numbers) {
        auto* item = dynamic_cast<UICardFrontStyleItem*>(
            AddItem(std::to_string(number), UICardFrontStyleItem::Create));
        if (!item) continue;
        // Every preview gets its picture; the item shows its own style's only.
        for (size_t style = 0; style < item->styles.size(); ++style) {
            engine::Image* image = item->styles[style];
            const int index = static_cast<int>(style);
            // Asked by index in the item, not by the item's own number, so each item loads the
            // same set of pictures. An empty name skips the lookup.
            const std::string name =
                hooks.cardFrontStyleName ? hooks.cardFrontStyleName(index) : std::string();
            auto sprite = hooks.cardSprite && !name.empty() ? hooks.cardSprite(name) : nullptr;
            if (image && sprite) {
                image->sprite = sprite;
                image->color = engine::Color::White();
            }
        }
        // Comes after the loop, but does not depend on it: a preview without a picture is still
        // the one shown.
        item->ShowStyle(number);
    }
    currentSelectedId = StoredId();
    MarkSelected();
}

// The mark moves before the id is parsed, so an id that is not a number is logged and neither
// stored nor posted. For a valid one the number is stored first, because the theme dialog asks for
// the new picture name while handling the message.
void UICardFrontStyle::OnItemSelected(const std::string& id) {
    if (id == currentSelectedId) return;
    currentSelectedId = id;
    MarkSelected();
    const std::optional<int> style = ParseStyle(id);
    if (!style) {
        KXLog::Warning("UICardFrontStyle: item id {} is not a style number", id);
        return;
    }
    if (hooks.setCardFrontStyleId) hooks.setCardFrontStyleId(*style);
    if (EventManager* bus = EventManager::Instance())
        bus->PostMessage(MsgType::Game_CardFrontStyleChange);
}
