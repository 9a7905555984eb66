#pragma once
// Scene nodes and the components attached to them.
//
// A node is owned by its parent (children are drawn in order, the last on top); everyone else
// holds plain Node* pointers. Destroy() only marks a node: it is taken out of the tree and freed
// at the end of the frame, so pointers held during a frame stay valid until then.
//
// Every node is a layout rectangle. Its size is sizeDelta when both anchors are equal, otherwise
// parentSize * (anchorMax - anchorMin) + sizeDelta. anchoredPosition is the pivot's offset from
// the anchor reference point, which is lerp(anchorMin, anchorMax, pivot) inside the parent's
// rectangle. localPosition is the pivot's position in the parent's space, whose origin is the
// parent's pivot. World space is window pixels, origin at the bottom left, y up.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"

namespace engine {

class Node;
class Engine;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node* node() const { return node_; }
    bool enabled() const { return enabled_; }
    // Calls OnEnable/OnDisable when the component's effective state changes.
    void SetEnabled(bool enabled);
    // Enabled and its node active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Life cycle. Awake runs when the component is added; Start once, before its first Update;
    // OnDestroy when the component or its node is destroyed at the end of a frame.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(float dt) {}
    virtual void LateUpdate(float dt) {}
    virtual void OnDisable() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnDestroy() {}

protected:
    Component() = default;

private:
    friend class Node;
    friend class Engine;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyPending_ = false;
    bool enableNotified_ = false;  // OnEnable has been called without a matching OnDisable
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    std::string tag;

    // ---- hierarchy
    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Node* GetChild(size_t index) const;
    // Creates a child at the end of the child list.
    Node* AddChild(std::string childName = "Node");
    // Takes ownership of a built subtree (a view factory's result) and appends it.
    Node* AddChild(std::unique_ptr<Node> child);
    // Moves this node under newParent (last child). With keepWorldPosition the node keeps its
    // place, rotation and scale on the screen; otherwise it keeps its local values.
    void SetParent(Node* newParent, bool keepWorldPosition = false);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    void SetSiblingIndex(int index);  // clamped to the valid range
    int GetSiblingIndex() const;
    bool IsChildOf(const Node* ancestor) const;  // true for the node itself too
    // Child path with '/' separators, e.g. "Panel/TopBar/Close"; nullptr when absent.
    Node* Find(std::string_view path) const;

    // ---- active state
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // Marked by Destroy(); still in the tree until the end of the frame.
    bool IsDestroyed() const { return destroyPending_; }

    // ---- components
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This node first, then the descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Deferred like Destroy(): OnDisable/OnDestroy run and the component is freed at frame end.
    void RemoveComponent(Component* component);

    // ---- layout rectangle (stored values)
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    float z = 0.0f;
    Vec2 localScale{1.0f, 1.0f};
    float localRotation = 0.0f;  // degrees, counter-clockwise

    // ---- layout rectangle (derived)
    Vec2 RectSize() const;
    // Sets sizeDelta so that RectSize() becomes `size` under the current anchors.
    void SetSize(Vec2 size);
    // The rectangle in this node's own space (origin at the pivot): x = -pivot.x * w, ...
    Rect LocalRect() const;
    Vec3 localPosition() const;
    void SetLocalPosition(Vec3 position);
    // Parent space <- local space.
    Matrix LocalMatrix() const;
    // World <- local space, through every parent.
    Matrix WorldMatrix() const;
    Vec3 WorldPosition() const;  // the pivot in world space; z is the local z
    void SetWorldPosition(Vec3 position);
    // Lower-left, upper-left, upper-right, lower-right, in world space.
    std::array<Vec2, 4> GetWorldCorners() const;
    // Axis-aligned bounds of the world corners.
    Rect WorldRect() const;
    Vec2 LocalToWorld(Vec2 local) const;
    // False when the node (or a parent) has a zero scale.
    bool WorldToLocal(Vec2 world, Vec2* local) const;
    // Sum of the parent chain's rotations and product of scales (for SetParent keep-world).
    Vec2 LossyScale() const;
    float WorldRotation() const;

private:
    friend class Engine;
    friend class Component;
    void Attach(std::unique_ptr<Component> component);
    void NotifyActiveChanged(bool wasActive);
    static void Propagate(Node* node, bool now);
    // OnEnable when `active` and not yet notified, OnDisable in the reverse case.
    static void NotifyComponent(Component* c, bool active);
    Vec2 ParentSize() const;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
    }

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyPending_ = false;
};

// Marks the node (with its subtree) for destruction at the end of the current frame. Routines
// and tweens bound to it stop then; none of them runs on it again. Safe to call twice.
void Destroy(Node* node);
// The first node in the scene (depth first, in drawing order) with this tag; nullptr if none.
Node* FindWithTag(std::string_view tag);
std::vector<Node*> FindAllWithTag(std::string_view tag);

}  // namespace engine
