/*
 * Implements the behaviour of the interface components: canvas scaling, group alpha and
 * interaction, buttons, toggles, layout groups and the scrolling list. Layout groups and
 * ScrollRect work by writing anchors and anchoredPosition of nodes, so what they compute is in the
 * space of the moved node's parent. Toggles and their group hold raw pointers to each other, which
 * both OnDestroy() methods clear. In ScrollRect, pointer events move the content, Update()
 * measures its speed, and the end of a drag uses that speed to choose the page to snap to.
 */
#include "engine/components.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/screen.h"
#include "engine/tween.h"

namespace engine {

Vec2 AnchorFraction(TextAnchor anchor) {
    // The enum runs in rows of three from the top: LowerRight = 8 has column 2 and row 2, giving
    // (1, 0).
    int i = static_cast<int>(anchor);
    return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

// ---------------------------------------------------------------- Canvas

float Canvas::ComputeScaleFactor(Vec2 screen, Vec2 reference, float match) {
    // A size of zero or less has no usable logarithm, so the canvas stays unscaled.
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
    match = std::clamp(match, 0.0f, 1.0f);
    float logW = std::log2(screen.x / reference.x);
    float logH = std::log2(screen.y / reference.y);
    // Blending logarithms weighs doubling and halving equally. With the width ratio 2, the height
    // ratio 1 and match 0.5 the result is 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * match);
}

void Canvas::Fit(const Screen& screen) {
    Node* n = node();
    if (!n) return;
    Vec2 size = screen.size();
    // The lower bound keeps the divisions below from dividing by zero.
    scaleFactor_ = scaleMode == ScaleMode::ConstantPixelSize
                       ? std::max(constantScaleFactor, 1e-4f)
                       : ComputeScaleFactor(size, referenceResolution, matchWidthOrHeight);
    n->anchorMin = n->anchorMax = {0.0f, 0.0f};
    n->pivot = {0.5f, 0.5f};
    n->localScale = {scaleFactor_, scaleFactor_};
    n->localRotation = 0.0f;
    // The size is divided by the scale that the node applies again. A 1440x2560 screen with a
    // 720x1280 reference gives scale 2, size 720x1280 and centre (720, 1280).
    n->sizeDelta = size / scaleFactor_;
    n->anchoredPosition = size * 0.5f;
}

// ---------------------------------------------------------------- groups

float GroupAlpha(const Node* node) {
    float a = 1.0f;
    // Disabled groups are skipped. Nested groups multiply: 0.5 inside 0.5 shows at 0.25.
    for (const Node* n = node; n; n = n->parent())
        for (auto& c : n->components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled())
                a *= g->alpha;
    return a;
}

bool GroupsAllowInteraction(const Node* node) {
    for (const Node* n = node; n; n = n->parent())
        for (auto& c : n->components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get());
                g && g->enabled() && !g->interactable)
                return false;
    return true;
}

void Image::SetNativeSize() {
    if (sprite && node()) node()->SetSize(sprite->size());
}

// ---------------------------------------------------------------- Button

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(node());
}

void Button::OnPointerDown(PointerEventData&) { pressed_ = IsInteractable(); }
void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Button::OnPointerClick(PointerEventData&) {
    // Asked again at the click, since the button may have been disabled after the press.
    if (IsInteractable()) onClick.Invoke();
}

// ---------------------------------------------------------------- Toggle

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == isOn_) return;
    // Stored before the group is told, so listeners of the toggles being switched off already see
    // this one on. Their onValueChanged(false) comes before this toggle's own
    // onValueChanged(true). The recursion ends there, because switching off doesn't call
    // TurnedOn().
    isOn_ = on;
    if (on && group_) group_->TurnedOn(this, notify);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (group == group_) return;
    if (group_) group_->Unregister(this);
    group_ = group;
    if (group_) {
        group_->Register(this);
        // A toggle that joins while on wins over the member that was on.
        if (isOn_) group_->TurnedOn(this, true);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!interactable || !isActiveAndEnabled() || !GroupsAllowInteraction(node())) return;
    // Only clicks obey allowSwitchOff; SetIsOn(false) from code can still leave the group with
    // none on.
    if (isOn_ && group_ && !group_->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void Toggle::OnDestroy() {
    if (group_) group_->Unregister(this);
    group_ = nullptr;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : toggles_)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Listeners may move toggles in or out of the group, which would invalidate iteration over
    // toggles_ itself.
    auto copy = toggles_;
    for (Toggle* t : copy) t->SetIsOn(false, notify);
}

void ToggleGroup::OnDestroy() {
    // Toggles that outlive the group must not call into it from SetIsOn() or their own
    // OnDestroy().
    for (Toggle* t : toggles_) t->group_ = nullptr;
    toggles_.clear();
}

void ToggleGroup::Register(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) { std::erase(toggles_, t); }

void ToggleGroup::TurnedOn(Toggle* on, bool notify) {
    auto copy = toggles_;
    for (Toggle* t : copy)
        if (t != on && t->isOn()) t->SetIsOn(false, notify);
}

// ---------------------------------------------------------------- layout groups

void LayoutGroup::Rebuild() {
    if (node()) Arrange();
    dirty_ = false;
}

std::vector<Node*> LayoutGroup::ActiveChildren() const {
    std::vector<Node*> out;
    for (auto& c : node()->children())
        if (c->activeSelf() && !c->IsDestroyed()) out.push_back(c.get());
    return out;
}

void LayoutGroup::Place(Node* child, Vec2 topLeft) const {
    // The corner is turned into the pivot's position, with y negated because node space runs
    // upwards. A 100x40 child with a centred pivot and topLeft (10, 20) lands at (60, -40).
    Vec2 s = child->RectSize();
    child->anchorMin = child->anchorMax = {0.0f, 1.0f};
    child->anchoredPosition = {topLeft.x + child->pivot.x * s.x,
                               -(topLeft.y + (1.0f - child->pivot.y) * s.y)};
}

Vec2 LayoutGroup::AlignmentOffset(Vec2 content) const {
    Vec2 size = node()->RectSize();
    Vec2 area{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    // The fraction of the free space that goes before the content. The y fraction counts from the
    // bottom but the offset from the top, hence 1 - f.y: 60 units of free height give 0 for Upper,
    // 30 for Middle and 60 for Lower. Content larger than the area makes the offset zero or
    // negative, before padding.
    Vec2 f = AnchorFraction(childAlignment);
    return {padding.left + (area.x - content.x) * f.x,
            padding.top + (area.y - content.y) * (1.0f - f.y)};
}

void HorizontalLayoutGroup::Arrange() {
    auto kids = ActiveChildren();
    // Without this, size() - 1 below would wrap around for an unsigned zero.
    if (kids.empty()) return;
    // Gaps lie only between children: three 50 wide with spacing 10 take 170.
    float total = spacing * static_cast<float>(kids.size() - 1), tallest = 0.0f;
    for (Node* k : kids) {
        Vec2 s = k->RectSize();
        total += s.x;
        tallest = std::max(tallest, s.y);
    }
    Vec2 start = AlignmentOffset({total, tallest});
    float fy = 1.0f - AnchorFraction(childAlignment).y;
    float x = start.x;
    for (Node* k : kids) {
        Vec2 s = k->RectSize();
        // Shorter children are aligned within the tallest one's height, after the whole row has
        // been aligned in the node.
        Place(k, {x, start.y + (tallest - s.y) * fy});
        x += s.x + spacing;
    }
}

void VerticalLayoutGroup::Arrange() {
    auto kids = ActiveChildren();
    if (kids.empty()) return;
    float total = spacing * static_cast<float>(kids.size() - 1), widest = 0.0f;
    for (Node* k : kids) {
        Vec2 s = k->RectSize();
        total += s.y;
        widest = std::max(widest, s.x);
    }
    Vec2 start = AlignmentOffset({widest, total});
    // Not flipped as in the horizontal group, since x runs the same way in both measures.
    float fx = AnchorFraction(childAlignment).x;
    float y = start.y;
    for (Node* k : kids) {
        Vec2 s = k->RectSize();
        Place(k, {start.x + (widest - s.x) * fx, y});
        y += s.y + spacing;
    }
}

void GridLayoutGroup::Arrange() {
    auto kids = ActiveChildren();
    if (kids.empty()) return;
    int n = static_cast<int>(kids.size());
    int count = std::max(constraintCount, 1);
    int cols = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cols = count;
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounded up, so that the rows never exceed the count: 7 children in 3 rows need 3
        // columns.
        cols = (n + count - 1) / count;
    } else {
        Vec2 size = node()->RectSize();
        float width = size.x - padding.left - padding.right;
        // k columns need k cells and k - 1 gaps, so one spacing is added to the width before
        // dividing: 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3. The small
        // addend keeps a quotient just under a whole number from losing a column.
        cols = std::max(1, static_cast<int>(
                               std::floor((width + spacing.x) / (cellSize.x + spacing.x) + 1e-4f)));
    }
    // No more columns than children, otherwise the alignment would count empty cells as content.
    cols = std::clamp(cols, 1, n);
    int rows = (n + cols - 1) / cols;
    Vec2 content{cols * cellSize.x + (cols - 1) * spacing.x,
                 rows * cellSize.y + (rows - 1) * spacing.y};
    Vec2 start = AlignmentOffset(content);
    for (int i = 0; i < n; ++i) {
        int c = i % cols, r = i / cols;
        kids[i]->anchorMin = kids[i]->anchorMax = {0.0f, 1.0f};
        // Set before Place(), which reads the child's size to find its pivot.
        kids[i]->sizeDelta = cellSize;
        Place(kids[i],
              {start.x + c * (cellSize.x + spacing.x), start.y + r * (cellSize.y + spacing.y)});
    }
}

// ---------------------------------------------------------------- ScrollRect

namespace {
// A point of `from`'s space in `to`'s space (both in one scene).
Vec2 Convert(const Node* from, Vec2 p, const Node* to) {
    // Goes through world space; with no target node the result stays in world space.
    Vec2 world = from->LocalToWorld(p);
    Vec2 local = world;
    if (to) to->WorldToLocal(world, &local);
    return local;
}
// Bounds of a node's rectangle in the space of `space`.
Rect BoundsIn(const Node* n, const Node* space) {
    Rect r = n->LocalRect();
    // All four corners are converted, because a rotation between the two nodes can make any of
    // them the extreme one.
    Vec2 pts[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 p : pts) {
        Vec2 q = Convert(n, p, space);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    return Rect::FromMinMax(lo, hi);
}
std::vector<Node*> Pages(const Node* content) {
    std::vector<Node*> out;
    if (!content) return out;
    for (auto& c : content->children())
        if (c->activeSelf() && !c->IsDestroyed()) out.push_back(c.get());
    return out;
}
}  // namespace

int ScrollRect::PageCount() const { return static_cast<int>(Pages(content).size()); }

Vec2 ScrollRect::PagePosition(int page) const {
    auto pages = Pages(content);
    if (!content || pages.empty()) return content ? content->anchoredPosition : Vec2{};
    page = std::clamp(page, 0, static_cast<int>(pages.size()) - 1);
    const Node* space = content->parent();
    Rect view = BoundsIn(node(), space);
    Rect p = BoundsIn(pages[page], space);
    // Page and content move together, so the result doesn't depend on the current scroll. With the
    // viewport's left edge at 0, content at -720 and the page's edge at 720, the answer is -1440.
    Vec2 pos = content->anchoredPosition;
    // Horizontal lists line up left edges, vertical lists top edges.
    if (horizontal) pos.x += view.xMin() - p.xMin();
    if (vertical && !horizontal) pos.y += view.yMax() - p.yMax();
    return pos;
}

int ScrollRect::NearestPage() const {
    int n = PageCount();
    if (n == 0 || !content) return -1;
    int best = 0;
    float bestDist = 1e30f;
    for (int i = 0; i < n; ++i) {
        float d = (PagePosition(i) - content->anchoredPosition).Length();
        // On a tie the earlier page stays.
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

Vec2 ScrollRect::Clamp(Vec2 pos) const {
    if (!content) return pos;
    const Node* space = content->parent();
    Rect view = BoundsIn(node(), space);
    Rect c = BoundsIn(content, space);
    // The bounds are shifted to where pos would put them, without touching the node. For a
    // viewport of 0..720, wide content whose left edge would land at 20 is moved back by 20.
    Vec2 shift = pos - content->anchoredPosition;
    c.x += shift.x;
    c.y += shift.y;
    if (c.w <= view.w) pos.x += view.xMin() - c.xMin();  // a short list stays at its start
    else if (c.xMin() > view.xMin()) pos.x += view.xMin() - c.xMin();
    else if (c.xMax() < view.xMax()) pos.x += view.xMax() - c.xMax();
    if (c.h <= view.h) pos.y += view.yMax() - c.yMax();
    else if (c.yMax() < view.yMax()) pos.y += view.yMax() - c.yMax();
    else if (c.yMin() > view.yMin()) pos.y += view.yMin() - c.yMin();
    return pos;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content) return;
    // A running snap would keep moving the content against the pointer.
    StopSnapping();
    dragging_ = true;
    velocity_ = {};
    lastPosition_ = content->anchoredPosition;
    onBeginDrag.Invoke(e);
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!content || !dragging_) return;
    const Node* space = content->parent();
    // Both ends of the movement are converted as points and then subtracted, so the parent's
    // translation cancels out and its scale is accounted for.
    Vec2 a = e.position - e.delta, b = e.position;
    if (space) {
        space->WorldToLocal(a, &a);
        space->WorldToLocal(b, &b);
    }
    Vec2 d = b - a;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    content->anchoredPosition = Clamp(content->anchoredPosition + d);
    onDrag.Invoke(e);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (!content) return;
    dragging_ = false;
    // Listeners run before the snap is chosen, so a content move they make is taken into account.
    onEndDrag.Invoke(e);
    if (!paged || PageCount() == 0) return;
    int nearest = NearestPage();
    float v = horizontal ? velocity_.x : velocity_.y;
    if (std::fabs(v) < snapVelocityThreshold) {
        SnapToPage(nearest);
        return;
    }
    // A flick turns one page from where the list is, in the direction it moves.
    float pageAxis = 0.0f;
    // The spacing of the first two pages stands for all, so pages are expected to be evenly
    // spaced.
    Vec2 p0 = PagePosition(0), p1 = PageCount() > 1 ? PagePosition(1) : p0;
    float step = horizontal ? p1.x - p0.x : p1.y - p0.y;
    Vec2 pos = content->anchoredPosition;
    // Position counted in pages: with p0.x = 0, step = -720 and the content at -180 this is 0.25.
    // A flick to the left then goes to page 1, one to the right to page 0.
    if (step != 0.0f) pageAxis = horizontal ? (pos.x - p0.x) / step : (pos.y - p0.y) / step;
    // Later pages lie to the right or below, so they come into view as the content moves left or
    // up.
    bool towardsLater = horizontal ? v < 0 : v > 0;
    // The tolerance keeps a list resting almost exactly on a page from skipping past it. Targets
    // beyond either end are clamped by SnapToPage().
    int target = towardsLater ? static_cast<int>(std::ceil(pageAxis - 1e-3f))
                              : static_cast<int>(std::floor(pageAxis + 1e-3f));
    SnapToPage(target);
}

void ScrollRect::SnapToPage(int page, bool animate) {
    int n = PageCount();
    if (!content || n == 0) return;
    page = std::clamp(page, 0, n - 1);
    StopSnapping();
    Vec2 target = PagePosition(page);
    snapTarget_ = page;
    if (!animate || snapDuration <= 0.0f || !HasCurrent()) {
        content->anchoredPosition = target;
        onSnapFinished.Invoke(page);
        return;
    }
    snapTween_ = MoveAnchored(content, target, snapDuration);
    snapTween_->SetEase(Ease::OutCubic)->OnComplete([this, page] {
        // Cleared before the signal, so a listener sees IsSnapping() false and may start another
        // snap.
        snapTween_.reset();
        onSnapFinished.Invoke(page);
    });
}

void ScrollRect::StopSnapping() {
    if (snapTween_) {
        // Taken out of the member first, so nothing that runs during Kill() finds a snap still in
        // progress.
        auto t = std::move(snapTween_);
        t->Kill(false);
    }
}

void ScrollRect::Update(float dt) {
    if (!content) return;
    if (dragging_ && dt > 0.0f) {
        Vec2 now = content->anchoredPosition;
        Vec2 instant = (now - lastPosition_) / dt;
        // Smoothed over several frames so that one uneven frame doesn't decide a flick: at 60
        // frames per second each new reading weighs about 0.17, and from 0.1 seconds upwards it
        // replaces the old value. The velocity is kept after release for OnEndDrag().
        velocity_ = Vec2::Lerp(velocity_, instant, std::min(dt * 10.0f, 1.0f));
        lastPosition_ = now;
    }
    int nearest = NearestPage();
    // Compared on each update, so drags, snaps and added or removed pages are all noticed. An
    // emptied list is remembered as -1 without a signal, and the first page to return is announced
    // again.
    if (nearest != lastNearest_) {
        lastNearest_ = nearest;
        if (nearest >= 0) onNearestPageChanged.Invoke(nearest);
    }
}

// The tween's callback holds this pointer, so it must not outlive the component.
void ScrollRect::OnDestroy() { StopSnapping(); }

}  // namespace engine
