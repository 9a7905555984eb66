/*
 * Keeps the scene tree and answers layout questions about it. A node owns its children and
 * components, while parent_ is a plain back pointer. SetActive(), AddChild() and SetParent() note
 * the active state before their change and go through NotifyActiveChanged() and Propagate() to
 * NotifyComponent(), which keeps OnEnable and OnDisable paired. Positions, sizes and matrices are
 * computed on each call from anchors, pivots and the parent chain, so edits to a node's fields
 * show at once. Destroy() hands nodes to the current engine.
 */
#include "engine/node.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/engine.h"

namespace engine {

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // The flag is stored even while there is no node; Attach() looks at it later.
    if (!node_ || destroyPending_) return;
    bool active = node_->activeInHierarchy();
    if (active) Node::NotifyComponent(this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyPending_ && node_ && node_->activeInHierarchy();
}

// ---------------------------------------------------------------- Node: hierarchy

Node::Node(std::string n) : name(std::move(n)) {}
Node::~Node() = default;

Node* Node::GetChild(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

Node* Node::AddChild(std::string childName) {
    return AddChild(std::make_unique<Node>(std::move(childName)));
}

Node* Node::AddChild(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    // Read before linking: a parentless node counts as active on its own, so joining an inactive
    // parent is seen as a change and disables its components.
    bool was = child->activeInHierarchy();
    Node* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    raw->NotifyActiveChanged(was);
    return raw;
}

void Node::SetParent(Node* newParent, bool keepWorldPosition) {
    if (!newParent) {
        if (!HasCurrent()) {
            spdlog::error("SetParent: node '{}' needs a parent and there is no scene root", name);
            return;
        }
        newParent = Current().Root();
    }
    if (newParent == parent_) return;
    if (!parent_) {
        spdlog::error("SetParent: node '{}' has no parent owning it and cannot be moved", name);
        return;
    }
    // IsChildOf() also counts the node itself, so this rejects making a node its own parent.
    if (newParent->IsChildOf(this)) {
        spdlog::error("SetParent: node '{}' cannot become a child of its own subtree", name);
        return;
    }
    Vec3 worldPos = WorldPosition();
    float worldRot = WorldRotation();
    Vec2 lossy = LossyScale();
    bool was = activeInHierarchy();

    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const std::unique_ptr<Node>& p) { return p.get() == this; });
    // Ownership is taken out of the slot first; erasing a slot that still held the node would
    // destroy it.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));

    if (keepWorldPosition) {
        // The local values undo the new parent's: world rotation 90 under a parent at 30 becomes
        // 60 locally, and world scale 3 under scale 2 becomes 1.5. A zero parent scale cannot be
        // divided out, so the world scale is used as it is.
        Vec2 ps = newParent->LossyScale();
        localRotation = worldRot - newParent->WorldRotation();
        localScale = {ps.x != 0.0f ? lossy.x / ps.x : lossy.x,
                      ps.y != 0.0f ? lossy.y / ps.y : lossy.y};
        SetWorldPosition(worldPos);
    }
    NotifyActiveChanged(was);
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    int n = static_cast<int>(siblings.size());
    // The index is the final place: moving A to 2 in A, B, C gives B, C, A. Out-of-range values go
    // to the nearest end.
    index = std::clamp(index, 0, n - 1);
    int cur = GetSiblingIndex();
    if (cur == index) return;
    std::unique_ptr<Node> self = std::move(siblings[cur]);
    siblings.erase(siblings.begin() + cur);
    siblings.insert(siblings.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

int Node::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" finds the same node as "a/b", and an empty path
        // returns this node.
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Node*>(cur);
}

// ---------------------------------------------------------------- Node: active state

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (active == active_) return;
    bool was = activeInHierarchy();
    active_ = active;
    NotifyActiveChanged(was);
}

void Node::NotifyActiveChanged(bool wasActive) {
    bool now = activeInHierarchy();
    if (now != wasActive) Propagate(this, now);
}

void Node::Propagate(Node* node, bool now) {
    // Callbacks may add components or children and so reallocate the vectors; the loops run over
    // copies of the pointers. A child is checked again because a callback may have deactivated or
    // moved it.
    std::vector<Component*> comps;
    for (auto& c : node->components_) comps.push_back(c.get());
    for (Component* c : comps)
        if (c->enabled_ && !c->destroyPending_) NotifyComponent(c, now);
    std::vector<Node*> kids;
    for (auto& ch : node->children_) kids.push_back(ch.get());
    for (Node* ch : kids)
        if (ch->active_ && ch->parent_ == node) Propagate(ch, now);
}

void Node::NotifyComponent(Component* c, bool active) {
    if (active && !c->enableNotified_) {
        // Set before the callback, so a nested notification from inside OnEnable is not sent
        // twice.
        c->enableNotified_ = true;
        c->OnEnable();
    } else if (!active && c->enableNotified_) {
        c->enableNotified_ = false;
        c->OnDisable();
    }
}

// ---------------------------------------------------------------- Node: components

void Node::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->node_ = this;
    components_.push_back(std::move(component));
    // The component is already linked and owned here, so Awake() can use its node. Awake() runs on
    // an inactive node too, but OnEnable waits until the node is active and the component enabled.
    c->awoken_ = true;
    c->Awake();
    if (c->isActiveAndEnabled()) NotifyComponent(c, true);
}

void Node::RemoveComponent(Component* component) {
    if (!component || component->node_ != this) return;
    if (HasCurrent()) {
        Current().MarkForDestroy(component);
        return;
    }
    // Without an engine there is no frame to defer to.
    if (component->enableNotified_) NotifyComponent(component, false);
    component->OnDestroy();
    std::erase_if(components_, [component](const std::unique_ptr<Component>& p) {
        return p.get() == component;
    });
}

// ---------------------------------------------------------------- Node: layout rectangle

Vec2 Node::ParentSize() const { return parent_ ? parent_->RectSize() : Vec2{}; }

Vec2 Node::RectSize() const {
    if (anchorMin == anchorMax) return sizeDelta;
    // Under an 800x600 parent, anchors (0, 0) to (1, 1) with sizeDelta (-20, -40) give 780x560.
    return ParentSize().Scale(anchorMax - anchorMin) + sizeDelta;
}

void Node::SetSize(Vec2 size) {
    if (anchorMin == anchorMax) {
        sizeDelta = size;
        return;
    }
    // Solves RectSize() for sizeDelta: a size of 780x560 stretched across an 800x600 parent is
    // stored as (-20, -40).
    sizeDelta = size - ParentSize().Scale(anchorMax - anchorMin);
}

Rect Node::LocalRect() const {
    Vec2 s = RectSize();
    // The pivot is the local origin: 100x50 with pivot (0.5, 0.5) spans (-50, -25) to (50, 25).
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

namespace {
// The anchor reference point in the parent's space (origin at the parent's pivot).
Vec2 AnchorReference(const Node& n) {
    const Node* p = n.parent();
    if (!p) return {};
    Vec2 ps = p->RectSize();
    Vec2 parentMin = -p->pivot.Scale(ps);
    // The node's own pivot picks the point between its anchors. In an 800x600 parent with a
    // centred pivot parentMin is (-400, -300), so anchors at (1, 1) give (400, 300).
    Vec2 anchor = n.anchorMin + (n.anchorMax - n.anchorMin).Scale(n.pivot);
    return parentMin + ps.Scale(anchor);
}
}  // namespace

Vec3 Node::localPosition() const { return {AnchorReference(*this) + anchoredPosition, z}; }

void Node::SetLocalPosition(Vec3 position) {
    anchoredPosition = position.xy() - AnchorReference(*this);
    z = position.z;
}

Matrix Node::LocalMatrix() const {
    return Matrix::TRS(AnchorReference(*this) + anchoredPosition, localRotation, localScale);
}

Matrix Node::WorldMatrix() const {
    Matrix m = LocalMatrix();
    // Each parent goes on the left, since its transform is applied after the child's.
    for (const Node* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
    return m;
}

// z is the node's own value; parents do not add to it.
Vec3 Node::WorldPosition() const { return {WorldMatrix().Translation(), z}; }

void Node::SetWorldPosition(Vec3 position) {
    Vec2 local = position.xy();
    // With a collapsed parent no local point can be found, and the position stays as it was.
    if (parent_ && !parent_->WorldToLocal(position.xy(), &local)) return;
    SetLocalPosition({local, position.z});
}

std::array<Vec2, 4> Node::GetWorldCorners() const {
    Rect r = LocalRect();
    Matrix m = WorldMatrix();
    // Order with y up and before any rotation: bottom left, top left, top right, bottom right.
    return {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMin(), r.yMax()}),
            m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMax(), r.yMin()})};
}

Rect Node::WorldRect() const {
    auto c = GetWorldCorners();
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect::FromMinMax(lo, hi);
}

Vec2 Node::LocalToWorld(Vec2 local) const { return WorldMatrix().Apply(local); }

bool Node::WorldToLocal(Vec2 world, Vec2* local) const {
    Matrix inv;
    if (!WorldMatrix().Inverse(&inv)) return false;
    *local = inv.Apply(world);
    return true;
}

Vec2 Node::LossyScale() const {
    Vec2 s = localScale;
    // A product per axis that ignores rotation, so under a rotated and unevenly scaled chain it is
    // only an approximation.
    for (const Node* p = parent_; p; p = p->parent_) s = s.Scale(p->localScale);
    return s;
}

float Node::WorldRotation() const {
    float r = localRotation;
    // A plain sum, not wrapped: 270 + 180 gives 450.
    for (const Node* p = parent_; p; p = p->parent_) r += p->localRotation;
    return r;
}

// ---------------------------------------------------------------- scene-wide

void Destroy(Node* node) {
    if (!node) return;
    if (!HasCurrent()) {
        spdlog::error("Destroy: no engine is running; node '{}' is left alone", node->name);
        return;
    }
    Current().MarkForDestroy(node);
}

namespace {
void CollectTagged(Node* n, std::string_view tag, std::vector<Node*>& out, bool firstOnly) {
    // An inactive or destroyed node hides its whole subtree; otherwise a parent is listed before
    // its children.
    if (!n->activeSelf() || n->IsDestroyed()) return;
    if (n->tag == tag) {
        out.push_back(n);
        if (firstOnly) return;
    }
    for (auto& c : n->children()) {
        CollectTagged(c.get(), tag, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}
}  // namespace

Node* FindWithTag(std::string_view tag) {
    if (!HasCurrent()) return nullptr;
    std::vector<Node*> out;
    CollectTagged(Current().Root(), tag, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<Node*> FindAllWithTag(std::string_view tag) {
    std::vector<Node*> out;
    if (HasCurrent()) CollectTagged(Current().Root(), tag, out, false);
    return out;
}

}  // namespace engine
