/*
 * Carries a view through being shown and hidden, and finds its manager and its place in the
 * layers. Active and Hide set the node and isActived before they call OnFocus and the callback, so
 * code run from those sees the new state.
 */
#include "ui/ui_view.h"

#include "ui/ui_manager.h"

void UIView::Active() {
    Layout();
    node()->SetActive(true);
    isActived = true;
    OnFocus(true);
    SafeOnShowCallback();
}

void UIView::Hide() {
    node()->SetActive(false);
    isActived = false;
    OnFocus(false);
    SafeOnHideCallback();
}

UIManager* UIView::Manager() const {
    for (engine::Node* n = node() ? node()->parent() : nullptr; n; n = n->parent())
        if (auto* manager = n->GetComponent<UIManager>()) return manager;
    return UIManager::Exists() ? UIManager::Instance() : nullptr;
}

void UIView::AnchorUI() {
    UIManager* manager = Manager();
    if (!manager) return;
    engine::Node* layer = manager->LayerFor(GetUIType());
    engine::Node* self = node();
    // A view already in its layer stays put, and a layer that lies under the view is refused,
    // since the move would make the tree loop.
    if (!layer || self->parent() == layer || layer->IsChildOf(self)) return;
    // Local values are what the view was laid out with; carry them over unchanged.
    const engine::Vec2 anchored = self->anchoredPosition;
    const engine::Vec2 size = self->sizeDelta;
    const engine::Vec2 scale = self->localScale;
    const float z = self->z;
    self->SetParent(layer, false);
    self->anchoredPosition = anchored;
    self->sizeDelta = size;
    self->localScale = scale;
    self->z = z;
}

void UIView::SafeOnShowCallback() {
    if (onShowCallback) onShowCallback();
}

void UIView::SafeOnHideCallback() {
    if (onHideCallback) onHideCallback();
}

void UIView::SetupMask(float maxSize) {
    if (engine::Node* mask = node()->Find("Mask")) mask->SetSize({maxSize, maxSize});
}
