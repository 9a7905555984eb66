#pragma once
// UIView: the base of every screen above the card table.
//
// A view is a component on the root node of its screen. UIManager creates it once (Init runs
// once), and every show runs Active() (Layout, show the node, OnFocus(true), onShowCallback)
// followed by Refresh(). Hide() does the reverse. The node is moved under the manager's layer
// for its UIType when it is created.

#include <any>
#include <functional>

#include "engine/node.h"

enum class UIType : int { Normal = 0, Fixed = 1, PopUp = 2 };
enum class UIMode : int { None = 0, HideOther = 1 };
// Kept for completeness of the view vocabulary; nothing reads it.
enum class UICollider : int { None = 0 };

class UIManager;

using UIViewOnShowCallback = std::function<void()>;
using UIViewOnHideCallback = std::function<void()>;

class UIView : public engine::Component {
public:
    // Whatever the caller of Show handed over (a UD... record, or nothing).
    std::any data;
    bool isActived = false;
    bool isLandscape = false;
    UIViewOnShowCallback onShowCallback;
    UIViewOnHideCallback onHideCallback;

    virtual UIType GetUIType() const { return UIType::Normal; }
    virtual UIMode GetUIMode() const { return UIMode::None; }
    virtual void Init() {}
    virtual void Refresh() {}
    virtual void Layout() {}
    virtual void OnFocus(bool focus) {}
    virtual void Active();
    virtual void Hide();

    // The UI manager this view lives under (the nearest one among its node's ancestors), or the
    // scene's one while the view is not under any yet; nullptr when there is none.
    UIManager* Manager() const;
    // Moves the node under the manager's layer for GetUIType(), keeping its local placement.
    // Does nothing while no manager exists or when the node is already there.
    void AnchorUI();
    bool CheckIfNeedBack() const { return GetUIType() != UIType::Fixed; }
    bool IsActive() const { return isActived; }
    const std::any& GetData() const { return data; }
    void SetData(std::any value) { data = std::move(value); }
    // The data as T, or nullptr when it holds something else.
    template <class T>
    const T* DataAs() const {
        return std::any_cast<T>(&data);
    }
    bool IsLandscape() const { return isLandscape; }
    void SetLandscape(bool landscape) { isLandscape = landscape; }
    void SafeOnShowCallback();
    void SafeOnHideCallback();
    // Sizes the child "Mask" to maxSize x maxSize (a square that covers either orientation).
    void SetupMask(float maxSize);

    // Views that override Start call this first.
    void Start() override { AnchorUI(); }
};
