/*
 * Converts points and positions between the screen and the local space of interface nodes. The
 * conversions rest on ScreenPointToLocalPoint, which lets WorldToLocal do the work because world
 * space here is screen space. The variants for the game root first fetch it through GetGameRoot,
 * which caches the node in gameRoot_ and puts a GameRootWatch on it to clear the cache.
 */
#include "presentation/rect_trans_tools.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "foundation/kx_log.h"

engine::Node* RectTransTools::gameRoot_ = nullptr;

// Rides on the game root so the remembered pointer is dropped when the root goes away.
class GameRootWatch : public engine::Component {
public:
    void OnDestroy() override {
        // The comparison keeps a watch on an older root from clearing a pointer that already names
        // another node.
        if (RectTransTools::gameRoot_ == node()) RectTransTools::gameRoot_ = nullptr;
    }
};

namespace {

// (width * pivot.x + left edge, height * pivot.y + bottom edge) of a node's own rectangle: the
// offset from the pivot to the rectangle's reference corner.
engine::Vec2 PivotOffset(const engine::Node* node) {
    engine::Rect r = node->LocalRect();
    return {r.w * node->pivot.x + r.xMin(), r.h * node->pivot.y + r.yMin()};
}

}  // namespace

engine::Node* RectTransTools::GetGameRoot() {
    if (gameRoot_ == nullptr && engine::HasCurrent()) {
        gameRoot_ = engine::FindWithTag(kGameRootTag);
        // Only a successful search is remembered. While no tagged node exists each call searches
        // again, and after the watch has cleared the pointer the next call finds the new root.
        if (gameRoot_ != nullptr) gameRoot_->AddComponent<GameRootWatch>();
    }
    return gameRoot_;
}

engine::Canvas* RectTransTools::GetGameRootCanvas() {
    engine::Node* root = GetGameRoot();
    return root ? root->GetComponentInParent<engine::Canvas>() : nullptr;
}

Camera* RectTransTools::GetMainCamera() { return nullptr; }

bool RectTransTools::ScreenPointToLocalPoint(const engine::Node* rect, engine::Vec2 screenPoint,
                                             engine::Vec2* localPoint) {
    if (rect == nullptr) return false;
    engine::Vec2 local;
    // On failure the caller's localPoint is left untouched; a null localPoint is allowed when only
    // the answer matters.
    if (!rect->WorldToLocal(screenPoint, &local)) return false;
    if (localPoint) *localPoint = local;
    return true;
}

bool RectTransTools::ScreenPointToLocalPointInGameRoot(engine::Vec2 screenPoint,
                                                       engine::Vec2* localPoint) {
    engine::Node* root = GetGameRoot();
    if (root == nullptr) {
        KXLog::Warning("no node tagged \"{}\" to convert a screen point into", kGameRootTag);
        return false;
    }
    return ScreenPointToLocalPoint(root, screenPoint, localPoint);
}

engine::Rect RectTransTools::RectTransformToScreenSpace(const engine::Node* rect) {
    if (rect == nullptr) return {};
    auto corners = rect->GetWorldCorners();
    return engine::Rect::FromMinMax(corners[0], corners[2]);
}

bool RectTransTools::RectangleContainsScreenPoint(const engine::Node* rect,
                                                  engine::Vec2 screenPoint) {
    engine::Vec2 local;
    // Testing in local space lets the node's own unrotated rectangle be used. A failed conversion
    // counts as outside, and the short circuit keeps local from being read then.
    return ScreenPointToLocalPoint(rect, screenPoint, &local) && rect->LocalRect().Contains(local);
}

engine::Vec2 RectTransTools::SwitchToRectTransform(const engine::Node* from,
                                                   const engine::Node* to) {
    if (from == nullptr || to == nullptr) return {};
    engine::Vec2 p = from->WorldPosition().xy() + PivotOffset(from);
    engine::Vec2 q;
    // With no usable conversion the answer is the target's present position, so assigning it moves
    // nothing.
    if (!ScreenPointToLocalPoint(to, p, &q)) return to->anchoredPosition;
    // q is relative to the target's pivot, so it is added as a displacement. With to at (100, 50),
    // q = (20, -10) and a zero pivot offset, the result is (120, 40).
    return to->anchoredPosition + q - PivotOffset(to);
}

engine::Vec2 RectTransTools::SwitchToGameRootRectTransform(const engine::Node* from) {
    engine::Node* root = GetGameRoot();
    if (root == nullptr) {
        KXLog::Warning("no node tagged \"{}\" to express a position in", kGameRootTag);
        return {};
    }
    return SwitchToRectTransform(from, root);
}
