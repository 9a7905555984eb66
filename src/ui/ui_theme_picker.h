#pragma once
// What the three theme pickers (backdrops, card backs, card faces) share: the item, a cell with
// a preview picture, a selection ring and mark, that reports its id when tapped; and the picker
// dialog, a grid of items built once from an item template, with the selection mark on the item
// of currentSelectedId.
//
// A picker is shown over the theme dialog (which its cell click hid) and hides nothing itself.
// Each showing marks the stored choice again, so a choice changed elsewhere in the meantime (the
// automatic backdrop change) is what the picker starts from.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sprite.h"
#include "ui/ui_dialog.h"

namespace engine {
class Button;
class GridLayoutGroup;
class Image;
}  // namespace engine

// Finds a picture by name (a backdrop thumbnail, a card picture); nullptr when there is none.
using UIThemeSpriteSource = std::function<std::shared_ptr<engine::Sprite>(const std::string& name)>;

class UIThemeItem : public engine::Component {
public:
    engine::Button* selectedButton = nullptr;
    // The selection mark and the ring around the preview, shown while selected.
    engine::Image* selectedImage = nullptr;
    engine::Node* ringTrans = nullptr;
    bool selected = false;
    std::function<void(const std::string& id)> selectedCallback;
    std::string id;

    void SetSelected(bool on);
    void OnSelectedButtonClick();

    // The area the preview pictures fill.
    engine::Node* previewTrans = nullptr;

protected:
    // Builds the cell under the item's node: a clear button over the whole cell, "Tile" (a soft
    // background), "Ring" (four bars along the edges), "Preview" and "Selected", and wires the
    // button to the item.
    void BuildCell();
    // A picture stretched over the preview area (keeping its shape); plain grey while its
    // sprite is missing.
    static engine::Image* AddPreview(engine::Node* preview, std::string name);
};

class UIThemePicker : public UIDialog {
public:
    engine::Node* gridTrans = nullptr;
    engine::GridLayoutGroup* grid = nullptr;
    // The item template's asset path.
    std::string itemObj;
    std::map<std::string, UIThemeItem*, std::less<>> itemDict;
    std::string currentSelectedId;

    UIMode GetUIMode() const override { return UIMode::None; }
    void Layout() override;
    void Refresh() override;

    virtual void OnItemSelected(const std::string& id) = 0;

protected:
    // How a picker lays its grid out in one orientation; the grid starts `top` below the top
    // bar.
    struct GridShape {
        engine::Vec2 cell;
        engine::Vec2 spacing;
        int columns;
        float top;
    };
    // The dialog's node tree with the grid over the panel.
    static engine::Node* MakePickerSkeleton(engine::Node* parent, const char* name,
                                            const char* titleKey);
    void SetUpGrid(engine::Node* root, GridShape portrait, GridShape landscape);

    // Builds one item from the template (or `fallback` when the template is not registered),
    // names it by `itemId` and enters it in itemDict; nullptr when no item could be made.
    UIThemeItem* AddItem(const std::string& itemId,
                         const std::function<engine::Node*(engine::Node* parent)>& fallback);
    // Shows the mark on the item of currentSelectedId only.
    void MarkSelected();
    // The stored choice, as an item id.
    virtual std::string StoredId() const = 0;

private:
    GridShape portrait_{}, landscape_{};
};
