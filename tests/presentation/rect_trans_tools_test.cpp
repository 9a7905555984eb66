/*
 * Checks the conversions between screen points, a node's local points and anchored positions, on a
 * canvas drawn at half scale. The tests hang nodes below one root tagged "GameRoot", which the
 * tools look up by that tag and remember, then compare the results with hand-computed numbers or
 * convert them back. The last test destroys the root and puts another in its place, to show that
 * the remembered node follows.
 */
#include "presentation/rect_trans_tools.h"

#include <gtest/gtest.h>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/node.h"
#include "foundation/kx_log.h"

namespace {

using engine::Node;
using engine::Vec2;

// A 360x640 window showing a 720x1280 canvas: reference pixels are half a screen point.
class RectTransToolsTest : public ::testing::Test {
protected:
    // 360/720 and 640/1280 both give a scale of 0.5. The root is as large as the canvas, and the
    // tests rely on its origin falling on the window centre (180, 320).
    RectTransToolsTest() : headless_(360, 640) {
        canvas_ = headless_->CreateCanvas("Canvas", {720, 1280}, 0.0f);
        root_ = headless_->CreateNode("Table", canvas_->node());
        root_->tag = "GameRoot";
        root_->sizeDelta = {720, 1280};
    }
    Node* Add(Node* parent, Vec2 size, Vec2 pos, Vec2 pivot = {0.5f, 0.5f}, float rotation = 0,
              Vec2 scale = {1, 1}) {
        Node* n = headless_->CreateNode("Node", parent);
        n->sizeDelta = size;
        n->anchoredPosition = pos;
        n->pivot = pivot;
        n->localRotation = rotation;
        n->localScale = scale;
        return n;
    }
    engine::HeadlessEngine headless_;
    engine::Canvas* canvas_;
    Node* root_;
};

constexpr float kEps = 1e-3f;

// Local points are measured from the pivot in canvas units, with y growing upwards. Screen (230,
// 300) lies 50 right of and 20 below the centre, and dividing by 0.5 gives (100, -40).
TEST_F(RectTransToolsTest, ScreenPointToLocalPointAndBack) {
    ASSERT_FLOAT_EQ(canvas_->scaleFactor(), 0.5f);
    Vec2 local;
    ASSERT_TRUE(RectTransTools::ScreenPointToLocalPointInGameRoot({180, 320}, &local));
    EXPECT_NEAR(local.x, 0, kEps);
    EXPECT_NEAR(local.y, 0, kEps);
    ASSERT_TRUE(RectTransTools::ScreenPointToLocalPointInGameRoot({230, 300}, &local));
    EXPECT_NEAR(local.x, 100, kEps);
    EXPECT_NEAR(local.y, -40, kEps);

    struct Case {
        Vec2 size, pos, pivot;
        float rotation;
        Vec2 scale;
    };
    // Mixes off-centre pivots, rotation and uneven scale, so a conversion that ignores one of them
    // fails the round trip.
    const Case cases[] = {
        {{100, 100}, {0, 0}, {0.5f, 0.5f}, 0, {1, 1}},
        {{120, 40}, {-200, 300}, {0, 1}, 0, {1, 1}},
        {{80, 200}, {150, -420}, {0.5f, 0.5f}, 30, {1, 1}},
        {{60, 60}, {10, 20}, {1, 0}, -75, {2, 0.5f}},
    };
    // Many of these lie outside the rectangles. The first rectangle covers only x 155 to 205 on
    // screen, yet (0, 0) must still convert, because conversion does not ask for containment.
    const Vec2 points[] = {{0, 0}, {180, 320}, {37.5f, 600}, {359, 1}};
    for (const auto& c : cases) {
        Node* rect = Add(root_, c.size, c.pos, c.pivot, c.rotation, c.scale);
        for (Vec2 p : points) {
            SCOPED_TRACE(testing::Message()
                         << "rotation " << c.rotation << " point " << p.x << "," << p.y);
            ASSERT_TRUE(RectTransTools::ScreenPointToLocalPoint(rect, p, &local));
            // World coordinates equal screen pixels in this setup, so the way back can be compared
            // with the original point directly.
            Vec2 back = rect->LocalToWorld(local);
            EXPECT_NEAR(back.x, p.x, 1e-2f);
            EXPECT_NEAR(back.y, p.y, 1e-2f);
        }
    }
}

TEST_F(RectTransToolsTest, ScreenRectanglesAndContainment) {
    Node* card = Add(root_, {100, 140}, {-100, 200});  // screen centre (130, 420), size 50x70
    // x and y are the lower left corner: 130 - 25 = 105 and 420 - 35 = 385.
    engine::Rect screen = RectTransTools::RectTransformToScreenSpace(card);
    EXPECT_NEAR(screen.x, 105, kEps);
    EXPECT_NEAR(screen.y, 385, kEps);
    EXPECT_NEAR(screen.w, 50, kEps);
    EXPECT_NEAR(screen.h, 70, kEps);

    // A 200x20 bar turned upright: it covers points above its centre, not beside it.
    Node* bar = Add(root_, {200, 20}, {0, 0}, {0.5f, 0.5f}, 90);
    struct Probe {
        Vec2 p;
        bool inside;
    };
    // On screen the upright bar is 10 wide and 100 high, covering x 175 to 185 and y 270 to 370.
    // So x 184 is inside and 186 is not, y 275 is inside and 375 is not.
    const Probe probes[] = {
        {{180, 320}, true},  {{180, 360}, true}, {{180, 275}, true},  {{220, 320}, false},
        {{180, 375}, false}, {{184, 320}, true}, {{186, 320}, false},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.p.x << "," << probe.p.y);
        EXPECT_EQ(RectTransTools::RectangleContainsScreenPoint(bar, probe.p), probe.inside);
    }

    // A scale of zero in x flattens the node to a line, so no local point can be computed; both
    // calls must answer false, even for a point at its centre.
    Node* collapsed = Add(root_, {100, 100}, {0, 0}, {0.5f, 0.5f}, 0, {0, 1});
    Vec2 local;
    EXPECT_FALSE(RectTransTools::ScreenPointToLocalPoint(collapsed, {180, 320}, &local));
    EXPECT_FALSE(RectTransTools::RectangleContainsScreenPoint(collapsed, {180, 320}));
}

// Source and target sit under different parents, and the source's parent is scaled by 1.2 with its
// pivot at the top, so copying anchoredPosition would miss.
TEST_F(RectTransToolsTest, SwitchToRectTransformPutsTheTargetOnTheSource) {
    Node* column = Add(root_, {100, 600}, {-250, 100}, {0.5f, 1}, 0, {1.2f, 1.2f});
    Node* card = Add(column, {100, 140}, {0, -80}, {0.5f, 0.5f});
    Node* layer = Add(root_, {720, 1280}, {0, 0});
    Node* moving = Add(layer, {100, 140}, {5, 5}, {0.5f, 0.5f});

    // The result is an anchored position in the target's own parent, ready to be assigned;
    // afterwards the world positions of the two nodes agree.
    moving->anchoredPosition = RectTransTools::SwitchToRectTransform(card, moving);
    EXPECT_NEAR(moving->WorldPosition().x, card->WorldPosition().x, 1e-2f);
    EXPECT_NEAR(moving->WorldPosition().y, card->WorldPosition().y, 1e-2f);

    Vec2 inRoot = RectTransTools::SwitchToGameRootRectTransform(card);
    Vec2 expected;
    ASSERT_TRUE(
        RectTransTools::ScreenPointToLocalPoint(root_, card->WorldPosition().xy(), &expected));
    // The answer is the card's local point in the root, shifted by the root's own anchored
    // position.
    EXPECT_NEAR(inRoot.x, root_->anchoredPosition.x + expected.x, 1e-2f);
    EXPECT_NEAR(inRoot.y, root_->anchoredPosition.y + expected.y, 1e-2f);
}

TEST_F(RectTransToolsTest, GameRootIsRememberedUntilItIsDestroyed) {
    EXPECT_EQ(RectTransTools::GetGameRoot(), root_);
    EXPECT_EQ(RectTransTools::GetGameRootCanvas(), canvas_);
    EXPECT_EQ(RectTransTools::GetMainCamera(), nullptr);

    engine::Destroy(root_);
    // Destroy() needs a frame to take effect; only then is the remembered root really gone and the
    // lookup has to answer nullptr.
    headless_.Run(1);
    KXLogCapture log;
    EXPECT_EQ(RectTransTools::GetGameRoot(), nullptr);
    Vec2 local;
    EXPECT_FALSE(RectTransTools::ScreenPointToLocalPointInGameRoot({1, 1}, &local));
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "GameRoot"));

    Node* next = headless_->CreateNode("Table2", canvas_->node());
    next->tag = "GameRoot";
    // A failed lookup is not remembered, so a root tagged later is found without any reset.
    EXPECT_EQ(RectTransTools::GetGameRoot(), next);
}

}  // namespace
