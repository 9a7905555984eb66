#pragma once
// Interface components: what a node shows (Image, RawImage, Text), how its subtree is drawn
// and hit (Canvas, CanvasGroup, Mask), controls (Button, Toggle, ToggleGroup), automatic
// placement of children (layout groups) and scrolling lists (ScrollRect). The renderer reads
// these; nothing here draws.

#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/sprite.h"

namespace engine {

class Screen;
class Tween;

// Nine-way placement of text or of children inside a layout group.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
// 0, 0.5 or 1 along each axis (x from the left, y from the bottom).
Vec2 AnchorFraction(TextAnchor anchor);

// The root of a drawing layer. Placed on a child of Engine::Root(); each frame it fits its
// node to the screen: localScale = scaleFactor, size = screen / scaleFactor, centred.
class Canvas : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{720.0f, 1280.0f};
    // 0 follows the width, 1 the height, between them a blend in log space.
    float matchWidthOrHeight = 0.0f;
    // Used by ConstantPixelSize.
    float constantScaleFactor = 1.0f;
    // Canvases with a higher order are drawn above and hit first.
    int sortOrder = 0;

    float scaleFactor() const { return scaleFactor_; }
    static float ComputeScaleFactor(Vec2 screenSize, Vec2 referenceResolution, float match);
    // Recomputes the scale factor and fits the node; the engine calls it every frame.
    void Fit(const Screen& screen);

private:
    float scaleFactor_ = 1.0f;
};

// Multiplies the alpha of everything below it; can make a subtree ignore the pointer.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Product of every CanvasGroup alpha from the node up to the root.
float GroupAlpha(const Node* node);
// False when a CanvasGroup on the node or above is not interactable.
bool GroupsAllowInteraction(const Node* node);

// Something drawn with a colour. raycastTarget makes the node's rectangle catch the pointer.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1, for Filled
    // Sets the node size to the sprite's pixel size.
    void SetNativeSize();
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    // Fills the rectangle without stretching the picture: the part of uvRect drawn is trimmed,
    // about its centre, to the shape the rectangle has on screen (a backdrop in a window of any
    // shape).
    bool cover = false;
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;  // UTF-8
    int fontSize = 28;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool wrap = true;
    float lineSpacing = 1.0f;
    std::string fontFamily;  // empty: the default face
    std::string language;    // e.g. "ja" to prefer a face that covers it
    // Above 0: a text too large for its box is drawn smaller, down to this size.
    int minFontSize = 0;
};

// Children are drawn only inside this node's rectangle and hit only there.
class Mask : public Component {
public:
    bool showMaskGraphic = true;
};

// A click is a press and a release on the same button without a drag in between.
class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    bool interactable = true;
    Signal<> onClick;
    bool IsPressed() const { return pressed_; }
    // Interactable itself and not disabled by a CanvasGroup.
    bool IsInteractable() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

private:
    bool pressed_ = false;
};

class ToggleGroup;

class Toggle : public Component, public IPointerClickHandler {
public:
    bool interactable = true;
    Signal<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value changes and notify is set.
    void SetIsOn(bool on, bool notify = true);
    ToggleGroup* group() const { return group_; }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    bool isOn_ = false;
    ToggleGroup* group_ = nullptr;
};

// At most one member on; with allowSwitchOff false, clicking the one that is on keeps it on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    const std::vector<Toggle*>& toggles() const { return toggles_; }
    Toggle* ActiveToggle() const;
    void SetAllTogglesOff(bool notify = true);
    void OnDestroy() override;

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void TurnedOn(Toggle* t, bool notify);
    std::vector<Toggle*> toggles_;
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Places the active children of its node. The children get top-left anchors (0,1) and keep
// their own size and pivot. The engine runs every layout group after LateUpdate each frame
// (parents before children); Rebuild() places the children at once.
class LayoutGroup : public Component {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    void MarkDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    void Rebuild();

protected:
    virtual void Arrange() = 0;
    // Places a child of size `size` with its top-left corner at `topLeft`, measured from the
    // top-left of this node's rectangle (x right, y down).
    void Place(Node* child, Vec2 topLeft) const;
    std::vector<Node*> ActiveChildren() const;
    // Offset of a block of `content` size inside the padded area, by childAlignment.
    Vec2 AlignmentOffset(Vec2 content) const;

private:
    bool dirty_ = true;
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;

protected:
    void Arrange() override;
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;

protected:
    void Arrange() override;
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vec2 cellSize{100.0f, 100.0f};
    Vec2 spacing{0.0f, 0.0f};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 1;

protected:
    void Arrange() override;
};

// A dragged list: its node is the viewport, `content` the moving child. With `paged` set, the
// content's children are pages of the viewport's size and the list snaps to one of them when a
// drag ends: to the nearest when the release speed is below snapVelocityThreshold, otherwise one
// page in the direction of the flick.
class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    Node* content = nullptr;
    bool horizontal = true;
    bool vertical = true;
    bool paged = false;
    float snapVelocityThreshold = 50.0f;  // reference pixels per second
    float snapDuration = 0.25f;

    Signal<PointerEventData&> onBeginDrag;
    Signal<PointerEventData&> onDrag;
    Signal<PointerEventData&> onEndDrag;
    Signal<int> onNearestPageChanged;
    Signal<int> onSnapFinished;

    // Content speed while dragging, in the content's parent units per second.
    Vec2 velocity() const { return velocity_; }
    bool IsDragging() const { return dragging_; }
    bool IsSnapping() const { return snapTween_ != nullptr; }
    int PageCount() const;
    // The page whose left (or top, for vertical lists) edge is closest to the viewport's.
    int NearestPage() const;
    // Content position that shows page i.
    Vec2 PagePosition(int page) const;
    // Moves to page i (clamped) with a tween, or at once when animate is false.
    void SnapToPage(int page, bool animate = true);
    void StopSnapping();

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    // Keeps the content from moving past the viewport's edges.
    Vec2 Clamp(Vec2 position) const;
    Vec2 velocity_{};
    Vec2 lastPosition_{};
    bool dragging_ = false;
    int lastNearest_ = -1;
    std::shared_ptr<Tween> snapTween_;
    int snapTarget_ = 0;
};

}  // namespace engine
