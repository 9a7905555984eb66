#pragma once
// UIManager: creates every view once from "Prefabs/<name>", shows and hides views, and keeps
// the back stack that decides what the back key closes and what a full-screen dialog hides.
//
// The manager is a component on the UI canvas node. Its three layers are children of that node,
// drawn in this order: the fixed layer (menu bar, top bar, start box), the normal layer (dialogs
// and the win screen, which cover the bars while shown) and the pop-up layer on top.
//
// Views come from the prefab registry of engine::Resources. A path nobody registered makes
// Show() return nullptr without a message: screens that are not built yet are simply absent.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/node.h"
#include "foundation/singleton.h"
#include "ui/ui_view.h"

namespace engine {
class Canvas;
}

class UIManager : public Singleton<UIManager> {
public:
    // ---- scene references
    engine::Node* normalRoot = nullptr;
    engine::Node* fixedRoot = nullptr;
    engine::Node* popupRoot = nullptr;
    bool isLandscape = false;
    engine::Node* uiRoot = nullptr;
    // Overlay canvases need no camera; kept so callers can ask for it.
    engine::Node* uiCamera = nullptr;
    // When set, views already placed under the layers are registered when the manager starts.
    bool preLoadChildTrans = false;
    // Keeps the canvas's whole reference resolution on screen: a window of another shape widens
    // or heightens the canvas instead of cutting it (checked every frame; off leaves the
    // canvas's own match setting alone).
    bool expandToScreen = true;

    // Every view this manager created, by asset path.
    std::map<std::string, UIView*, std::less<>> viewDict;
    // The back stack, bottom first.
    std::vector<UIView*> viewList;

    // Builds the UI canvas (720x1280 reference) with its three layers and the manager under
    // `parent` (the scene root when nullptr). The scene makes one; UIManager::Instance() is a
    // view of it, and each view reaches the manager it lives under through UIView::Manager().
    static UIManager* Create(engine::Node* parent = nullptr, int sortOrder = 10);

    // ---- hooks the application wires (defaults make the framework usable on its own)
    // Width of the game table in reference pixels for an orientation; the dialogs slide over
    // this distance. Default: the canvas width.
    std::function<float(bool isLandscape)> gameTableWidth;
    // The larger side of the reference screen; dialog masks are squares of this size.
    // Default: the larger side of the canvas.
    std::function<float()> maxReferenceScreenSize;
    // Plays a named sound effect; the scene hands in the sound manager's. Silent when unset.
    std::function<void(std::string_view name)> playSound;
    void PlaySound(std::string_view name) const;

    float GameTableWidth() const;
    float MaxReferenceScreenSize() const;
    engine::Node* LayerFor(UIType type) const;

    // ---- operations
    UIView* Show(std::string_view fileName, std::any data = {});
    template <class T>
    T* Show(std::any data = {}) {
        return dynamic_cast<T*>(Show(ViewName<T>(), std::move(data)));
    }
    void ShowUIView(UIView* view);
    void PopView(UIView* view);
    bool CloseTop();
    template <class T>
    bool Close() {
        T* view = GetUIView<T>();
        if (!view || !view->IsActive()) return false;
        view->Hide();
        return true;
    }
    template <class T>
    T* GetUIView() const {
        for (auto& [path, view] : viewDict)
            if (auto* t = dynamic_cast<T*>(view)) return t;
        return nullptr;
    }
    bool CheckIfNeedBack(const UIView* view) const { return view && view->CheckIfNeedBack(); }
    void HideOldViews();
    void ChangeUIOrientation(bool landscape);
    void PreLoad(engine::Node* layer);

    // The file name Show<T>() uses: T::ViewName() when T declares one, otherwise the class name
    // without namespaces.
    template <class T>
    static std::string ViewName() {
        if constexpr (requires { T::ViewName(); }) {
            return std::string(T::ViewName());
        } else {
            return UnqualifiedTypeName(typeid(T));
        }
    }
    static std::string UnqualifiedTypeName(const std::type_info& type);

    void Start() override;
    void Update(float dt) override { FitCanvas(); }
    // Applies expandToScreen now.
    void FitCanvas();
    void OnDestroy() override;
};
