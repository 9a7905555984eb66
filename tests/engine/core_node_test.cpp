/*
 * These tests check node geometry, the node tree and the life cycle of components. Geometry is
 * read straight after the fields are set, without running a frame, since rectangles, corners and
 * conversions follow the current values. The life cycle tests instead collect callbacks in a log
 * and run frames, because Start, the updates and destruction happen there, while waking, enabling
 * and disabling by SetActive happen inside the call. Expected numbers are worked out from the
 * parent's size, the anchors and the pivot.
 */
#include <gtest/gtest.h>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/node.h"

namespace engine {
namespace {

// Compares within a thousandth, as rotations and scales leave rounding errors. The text is printed
// on failure and tells which table row went wrong.
void ExpectNear(Vec2 a, Vec2 b, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

TEST(CoreRect, AnchorsPivotAndStretch) {
    struct Case {
        const char* name;
        // The size is the parent's size times the anchor span, plus sizeDelta: for the stretch
        // with margins, 400 - 20 = 380 and 200 - 40 = 160. Where both anchors meet, the span is
        // zero and sizeDelta is the size itself.
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        // The local position is measured from the parent's pivot. For the top-left case the anchor
        // lies at (-200, 100), and adding (5, -5) gives (-195, 95).
        Vec2 size, localPosition;
    };
    // Parent: 400 x 200, pivot at its centre.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, 20},
         {100, 50},
         {10, 20}},
        {"top-left corner, pivot top-left",
         {0, 1},
         {0, 1},
         {0, 1},
         {100, 50},
         {5, -5},
         {100, 50},
         {-195, 95}},
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}, {0, 0}},
        {"stretch with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -40},
         {0, 0},
         {380, 160},
         {0, 0}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 0}, {400, 30}, {0, -100}},
        {"right half, pivot left",
         {0.5f, 0},
         {1, 1},
         {0, 0.5f},
         {0, 0},
         {0, 0},
         {200, 200},
         {0, 0}},
    };
    for (const Case& c : cases) {
        // A bare node is enough here: the rectangle arithmetic needs neither an engine nor a
        // frame.
        Node parent("parent");
        parent.sizeDelta = {400, 200};
        Node* n = parent.AddChild("n");
        n->anchorMin = c.anchorMin;
        n->anchorMax = c.anchorMax;
        n->pivot = c.pivot;
        n->sizeDelta = c.sizeDelta;
        n->anchoredPosition = c.anchoredPosition;
        ExpectNear(n->RectSize(), c.size, c.name);
        ExpectNear(n->localPosition().xy(), c.localPosition, c.name);
        // localPosition and anchoredPosition are two views of one value.
        n->SetLocalPosition({c.localPosition.x + 7, c.localPosition.y - 3, 0});
        // Both positions differ by a fixed offset that depends on the anchors, so a shift of (7,
        // -3) in one appears unchanged in the other.
        ExpectNear(n->anchoredPosition, c.anchoredPosition + Vec2{7, -3}, c.name);
        // SetSize gives that size under any anchors.
        n->SetSize({123, 45});
        // Under full stretch, sizeDelta has to become (123 - 400, 45 - 200) = (-277, -155) to give
        // this size.
        ExpectNear(n->RectSize(), {123, 45}, c.name);
    }
}

TEST(CoreRect, LocalRectAndWorldCornersFollowPivotRotationAndScale) {
    Node root("root");
    root.sizeDelta = {0, 0};
    Node* n = root.AddChild("n");
    n->sizeDelta = {100, 40};
    n->pivot = {0, 0};
    EXPECT_EQ(n->LocalRect(), (Rect{0, 0, 100, 40}));
    n->pivot = {0.25f, 0.5f};
    // The pivot is the origin of local space, so the rectangle starts at (-0.25 * 100, -0.5 * 40).
    EXPECT_EQ(n->LocalRect(), (Rect{-25, -20, 100, 40}));
    n->pivot = {0.5f, 0.5f};
    n->anchoredPosition = {200, 300};
    n->localScale = {2, 2};
    n->localRotation = 90;
    auto c = n->GetWorldCorners();
    // Lower-left (-50,-20) scaled then turned a quarter: (40, -100) from the pivot.
    ExpectNear(c[0], {240, 200});
    // The corners run on from lower-left to upper-left, upper-right and lower-right, named before
    // the rotation. Upper-left (-50, 20) doubles to (-100, 40), turns to (-40, -100) and lands at
    // (160, 200).
    ExpectNear(c[1], {160, 200});
    ExpectNear(c[2], {160, 400});
    ExpectNear(c[3], {240, 400});
    // This is the upright box around the turned corners, 80 wide and 200 high; for other angles it
    // would be larger than the node's shape.
    Rect r = n->WorldRect();
    ExpectNear(r.min(), {160, 200});
    ExpectNear(r.max(), {240, 400});
}

TEST(CoreRect, ScreenPointToLocalAndBackThroughCanvasScaleAndNestedTransforms) {
    struct Case {
        int w, h;
        float match;
        float expectedScale;
    };
    // Match 0 scales by width, 540 / 720 = 0.75, and match 1 by height, 1280 / 1280 = 1, ignoring
    // the wider screen. At 0.5 the ratios 2 and 1 are blended by powers, 2^0.5 * 1^0.5, which
    // gives the root of 2 and not the average 1.5.
    for (Case c : {Case{720, 1280, 0, 1.0f}, Case{540, 960, 0, 0.75f}, Case{1080, 1280, 1, 1.0f},
                   Case{1440, 1280, 0.5f, std::sqrt(2.0f)}}) {
        HeadlessEngine h(c.w, c.h);
        Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.expectedScale, 1e-4);
        Node* cn = canvas->node();
        // The canvas covers the screen exactly.
        ExpectNear(cn->WorldRect().min(), {0, 0});
        ExpectNear(cn->WorldRect().max(), {float(c.w), float(c.h)});

        Node* table = h->CreateNode("table", cn);
        table->anchoredPosition = {30, -60};
        table->localRotation = 30;
        // Uneven scale above a rotated child skews the child. The round trip below therefore fails
        // if the conversion merely adds angles and multiplies scales.
        table->localScale = {1.5f, 0.5f};
        Node* card = h->CreateNode("card", table);
        card->pivot = {0, 1};
        card->anchoredPosition = {-20, 40};
        card->localRotation = -75;
        card->localScale = {0.8f, 1.2f};

        for (Vec2 screen : {Vec2{0, 0}, Vec2{100, 700}, Vec2{float(c.w), float(c.h)}}) {
            Vec2 local;
            // Success is returned apart from the point, so the assertion stops the test before a
            // failed result is used.
            ASSERT_TRUE(card->WorldToLocal(screen, &local));
            ExpectNear(card->LocalToWorld(local), screen, "round trip");
        }
        // The card's pivot is the origin of its own space.
        Vec2 pivotLocal;
        ASSERT_TRUE(card->WorldToLocal(card->WorldPosition().xy(), &pivotLocal));
        ExpectNear(pivotLocal, {0, 0});
        // The table's pivot sits at the screen centre moved by its offset in canvas units.
        ExpectNear(table->WorldPosition().xy(),
                   Vec2{c.w / 2.0f, c.h / 2.0f} + Vec2{30, -60} * canvas->scaleFactor());
    }
}

TEST(CoreNode, SetParentKeepsWorldPlacementOnRequest) {
    HeadlessEngine h;
    Node* a = h->CreateNode("a");
    a->anchoredPosition = {100, 100};
    a->localScale = {2, 2};
    a->localRotation = 45;
    Node* b = h->CreateNode("b");
    b->anchoredPosition = {-50, 20};
    Node* n = h->CreateNode("n", a);
    n->anchoredPosition = {10, 5};
    auto before = n->GetWorldCorners();
    // The old parent is doubled and turned by 45 degrees, the new one is not, so the node has to
    // take over that scale and rotation to stay in place.
    n->SetParent(b, true);
    EXPECT_EQ(n->parent(), b);
    auto after = n->GetWorldCorners();
    for (int i = 0; i < 4; ++i) ExpectNear(after[i], before[i]);
    n->SetParent(a, false);
    ExpectNear(n->localScale, {2, 2});  // local values kept: now doubled again on screen
    // A node cannot move under its own subtree.
    a->SetParent(n);
    // The request is ignored rather than half applied, so the tree stays free of cycles and the
    // old parent remains.
    EXPECT_EQ(a->parent(), h->Root());
}

TEST(CoreNode, SiblingsFindAndTags) {
    HeadlessEngine h;
    Node* panel = h->CreateNode("Panel");
    Node* bar = h->CreateNode("TopBar", panel);
    Node* close = h->CreateNode("Close", bar);
    Node* other = h->CreateNode("Other", panel);
    // A path is followed one child name per slash, starting below the node that is asked, so the
    // node's own name is not part of it.
    EXPECT_EQ(h->Root()->Find("Panel/TopBar/Close"), close);
    EXPECT_EQ(panel->Find("TopBar/Close"), close);
    EXPECT_EQ(panel->Find("TopBar/Missing"), nullptr);
    EXPECT_EQ(panel->Find("Close"), nullptr);  // direct children only

    EXPECT_EQ(other->GetSiblingIndex(), 1);
    other->SetAsFirstSibling();
    EXPECT_EQ(panel->GetChild(0), other);
    // An index past the end means the last place, here 1 of two children.
    other->SetSiblingIndex(99);
    EXPECT_EQ(panel->GetChild(1), other);

    close->tag = "GameRoot";
    EXPECT_EQ(FindWithTag("GameRoot"), close);
    // The tagged node's own flag is still on; a switched-off ancestor is enough to hide it from
    // the search.
    bar->SetActive(false);
    EXPECT_EQ(FindWithTag("GameRoot"), nullptr);  // inactive nodes are not found
    bar->SetActive(true);
    other->tag = "GameRoot";
    EXPECT_EQ(FindAllWithTag("GameRoot").size(), 2u);
}

// Records the life cycle of its component, with the frame number.
struct LifeLog : Component {
    std::vector<std::string>* log;
    std::string id;
    LifeLog(std::vector<std::string>* l, std::string i) : log(l), id(std::move(i)) {}
    // The id in front keeps the entries of several components apart in one shared log.
    void Put(const std::string& s) { log->push_back(id + ":" + s); }
    void Awake() override { Put("awake"); }
    void OnEnable() override { Put("enable"); }
    void Start() override { Put("start"); }
    void Update(float) override { Put("update"); }
    void LateUpdate(float) override { Put("late"); }
    void OnDisable() override { Put("disable"); }
    void OnApplicationPause(bool p) override { Put(p ? "pause" : "resume"); }
    void OnDestroy() override { Put("destroy"); }
};

TEST(CoreNode, LifeCycleAndActivation) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    HeadlessEngine h;
    Node* parent = h->CreateNode("p");
    Node* child = h->CreateNode("c", parent);
    child->AddComponent<LifeLog>(&log, "c");
    // Awake and OnEnable run inside AddComponent on an active node, before any frame. Start waits
    // for the first frame.
    EXPECT_EQ(log, (std::vector<std::string>{"c:awake", "c:enable"}));
    h.Run(2);
    // Start runs once, just before the first Update; the second frame has updates alone.
    EXPECT_EQ(log, (std::vector<std::string>{"c:awake", "c:enable", "c:start", "c:update", "c:late",
                                             "c:update", "c:late"}));
    log.clear();
    parent->SetActive(false);  // the child goes with it
    h.Run(1);
    child->SetActive(false);
    parent->SetActive(true);  // the child itself is still off
    h.Run(1);
    // Two idle frames add nothing, and neither does switching off the child while its parent is
    // already off: OnDisable reports the change of the effective state, not of the flag.
    EXPECT_EQ(log, (std::vector<std::string>{"c:disable"}));
    child->SetActive(true);
    h->SetPaused(true);
    h->SetPaused(true);  // no change: no second notice
    h->SetPaused(false);
    EXPECT_EQ(log, (std::vector<std::string>{"c:disable", "c:enable", "c:pause", "c:resume"}));
}

TEST(CoreNode, DestructionIsDeferredToTheEndOfTheFrame) {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    HeadlessEngine h;
    Node* a = h->CreateNode("a");
    Node* b = h->CreateNode("b", a);
    a->AddComponent<LifeLog>(&log, "a");
    b->AddComponent<LifeLog>(&log, "b");
    struct Killer : Component {
        Node* victim = nullptr;
        std::vector<std::string>* log = nullptr;
        // Clearing the victim makes this act once. In the frames before it is set, the method
        // returns early.
        void Update(float) override {
            if (!victim) return;
            Destroy(victim);
            log->push_back(victim->IsDestroyed() ? "marked" : "?");
            log->push_back("still named " + victim->name);  // the pointer stays valid this frame
            victim = nullptr;
        }
    };
    Node* k = h->CreateNode("k");
    auto* killer = k->AddComponent<Killer>();
    killer->log = &log;
    // Gets waking, enabling and starting out of the way, so the log below holds one ordinary
    // frame.
    h.Run(1);
    log.clear();
    killer->victim = a;
    h.Run(1);
    // Killer runs after a and b in the update order; the marked nodes skip LateUpdate and are
    // destroyed last, parent first.
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "b:update", "marked", "still named a",
                                             "a:disable", "a:destroy", "b:disable", "b:destroy"}));
    EXPECT_EQ(h->Root()->Find("a"), nullptr);
    // The killer's node is the one left under the root; b went together with its parent.
    EXPECT_EQ(h->Root()->childCount(), 1u);

    // A removed component is deferred in the same way and the node lives on.
    Node* c = h->CreateNode("c");
    auto* comp = c->AddComponent<LifeLog>(&log, "x");
    log.clear();
    c->RemoveComponent(comp);
    // The component is no longer found right after removal, although its last callbacks are still
    // to come.
    EXPECT_EQ(c->GetComponent<LifeLog>(), nullptr);
    h.Run(1);
    // The removed component gets no Update in this frame, just its two closing calls.
    EXPECT_EQ(log, (std::vector<std::string>{"x:disable", "x:destroy"}));
    EXPECT_TRUE(c->components().empty());
}

}  // namespace
}  // namespace engine
