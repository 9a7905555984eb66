/*
 * These tests queue pointer, key and text events and run frames to see which component receives
 * what, and in which order. The pointer tests build on a scene whose canvas units equal pixels, so
 * a position in a test converts to a screen point by adding the centre. Queued events wait for
 * h.Run, which handles them in order, whereas Raycast answers at once from the current node tree.
 * Recorders on the nodes share the scene's log, so one vector shows the sequence across several
 * nodes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/input.h"

namespace engine {
namespace {

// Writes every pointer event it receives as "<node>:<event>".
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    // Not owned: the vector must live as long as the node, since each handler writes through this
    // pointer.
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void Put(const char* what) { log->push_back(node()->name + ":" + what); }
    void OnPointerDown(PointerEventData&) override { Put("down"); }
    void OnPointerUp(PointerEventData&) override { Put("up"); }
    void OnPointerClick(PointerEventData&) override { Put("click"); }
    void OnBeginDrag(PointerEventData&) override { Put("begin"); }
    void OnDrag(PointerEventData&) override { Put("drag"); }
    void OnEndDrag(PointerEventData&) override { Put("end"); }
};

// Screen 720x1280 with a canvas at the same reference size: canvas units are pixels.
struct Scene {
    // Members are destroyed in reverse order, so the log outlives the engine and the recorders
    // that point to it. The canvas comes last because its initializer already uses h.
    std::vector<std::string> log;
    HeadlessEngine h;
    Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, 0.0f);

    // Without a parent the box goes straight onto the canvas. Passing false for record leaves the
    // node without handlers, so a test can add its own component or let events pass to an
    // ancestor.
    Node* Box(const char* name, Vec2 center, Vec2 size, Node* parent = nullptr,
              bool record = true) {
        Node* n = h->CreateNode(name, parent ? parent : canvas->node());
        n->sizeDelta = size;
        n->anchoredPosition = center;  // from the parent's centre
        if (record) n->AddComponent<Recorder>(&log);
        return n;
    }
    // Screen point of a canvas position (canvas centre is the screen centre).
    static Vec2 P(float x, float y) { return {360 + x, 640 + y}; }
};

TEST(CoreInput, EventOrderForTapsAndDrags) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;  // offsets from the press, in order
        Vec2 release;
        std::vector<std::string> expected;
    };
    // The threshold is 10 px from the press. Jitter stays at 5 px or less, so it remains a click,
    // while (6, 8) is exactly 10 and starts a drag. In "drag" the 4 px move is silent, the 12 px
    // move gives begin and drag together, and the 30 px move gives the second drag. A press keeps
    // its target even outside the 100 px box. A drag suppresses the click even if it returns, and
    // a release at (300, 300) gives up without click.
    const std::vector<Case> cases = {
        {"tap", {}, {0, 0}, {"a:down", "a:up", "a:click"}},
        {"jitter below the threshold", {{4, 3}, {-5, 0}}, {3, 3}, {"a:down", "a:up", "a:click"}},
        {"drag",
         {{4, 0}, {12, 0}, {30, 0}},
         {30, 0},
         {"a:down", "a:begin", "a:drag", "a:drag", "a:up", "a:end"}},
        {"threshold reached exactly",
         {{6, 8}},
         {6, 8},
         {"a:down", "a:begin", "a:drag", "a:up", "a:end"}},
        {"dragged off and back",
         {{200, 0}, {0, 0}},
         {0, 0},
         {"a:down", "a:begin", "a:drag", "a:drag", "a:up", "a:end"}},
        {"released elsewhere", {}, {300, 300}, {"a:down", "a:up"}},
    };
    for (const Case& c : cases) {
        // A new scene per case keeps the log and the pointer state of one gesture out of the next.
        Scene s;
        s.h->GetInput().dragThreshold = 10;
        s.Box("a", {0, 0}, {100, 100});
        Vec2 press = Scene::P(0, 0);
        s.h->GetInput().QueuePointerDown(press);
        // The whole gesture is handled in one frame, and moves are not merged: each one past the
        // threshold yields its own drag event.
        for (Vec2 m : c.moves) s.h->GetInput().QueuePointerMove(press + m);
        s.h->GetInput().QueuePointerUp(press + c.release);
        s.h.Run(1);
        EXPECT_EQ(s.log, c.expected) << c.name;
    }
}

TEST(CoreInput, DragDeltaAndPressPosition) {
    Scene s;
    struct Track : Component, IDragHandler {
        std::vector<Vec2> deltas;
        Vec2 press;
        void OnDrag(PointerEventData& e) override {
            deltas.push_back(e.delta);
            press = e.pressPosition;
        }
    };
    Node* a = s.Box("a", {0, 0}, {100, 100}, nullptr, false);
    auto* t = a->AddComponent<Track>();
    s.h->GetInput().QueuePointerDown(Scene::P(0, 0));
    s.h->GetInput().QueuePointerMove(Scene::P(15, 0));
    s.h->GetInput().QueuePointerMove(Scene::P(15, 7));
    s.h->GetInput().QueuePointerUp(Scene::P(15, 7));
    s.h.Run(1);
    // The first delta holds the full 15 px since the press; the distance used up by the threshold
    // is not taken off. The second is just the step from (15, 0) to (15, 7).
    EXPECT_EQ(t->deltas, (std::vector<Vec2>{{15, 0}, {0, 7}}));
    EXPECT_EQ(t->press, Scene::P(0, 0));
}

TEST(CoreInput, TopmostHitAmongOverlapsGroupsMasksAndCanvases) {
    Scene s;
    Node* back = s.Box("back", {0, 0}, {300, 300});
    Node* front = s.Box("front", {50, 0}, {100, 100});
    Node* clip = s.Box("clip", {-250, 0}, {100, 100}, nullptr, false);
    clip->AddComponent<Mask>();
    // The mask spans x from -300 to -200. The child's centre is -250 + 80 = -170, so it spans -220
    // to -120 and is visible from -220 to -200. The probes at -210 and -160 fall on either side of
    // the mask's edge, and `back` begins at -150, so it cannot answer for them.
    s.Box("clipped", {80, 0}, {100, 100}, clip);  // half outside its mask
    Input& in = s.h->GetInput();
    Node* root = s.h->Root();

    EXPECT_EQ(in.Raycast(root, Scene::P(50, 0)), front);
    // `back` covers x from -150 to 150 and `front` from 0 to 100, so this point lies on `back`
    // alone.
    EXPECT_EQ(in.Raycast(root, Scene::P(-100, 0)), back);
    EXPECT_EQ(in.Raycast(root, Scene::P(1000, 0)), nullptr);

    front->SetAsFirstSibling();  // now drawn below `back`
    EXPECT_EQ(in.Raycast(root, Scene::P(50, 0)), back);
    front->SetAsLastSibling();

    auto* group = front->AddComponent<CanvasGroup>();
    // The node stays visible and active, but the ray passes through it to what lies below.
    group->blocksRaycasts = false;
    EXPECT_EQ(in.Raycast(root, Scene::P(50, 0)), back);
    group->blocksRaycasts = true;
    front->SetActive(false);
    EXPECT_EQ(in.Raycast(root, Scene::P(50, 0)), back);
    front->SetActive(true);

    // Stops the test before a null result is dereferenced for its name.
    ASSERT_NE(in.Raycast(root, Scene::P(-210, 0)), nullptr);
    EXPECT_EQ(in.Raycast(root, Scene::P(-210, 0))->name, "clipped");
    EXPECT_EQ(in.Raycast(root, Scene::P(-160, 0)), nullptr);  // inside the child, outside the mask

    // A canvas with a higher sort order is hit first, whatever the child order.
    Canvas* over = s.h->CreateCanvas("Over", {720, 1280}, 0.0f, 5);
    over->node()->SetAsFirstSibling();
    Node* popup = s.Box("popup", {50, 0}, {20, 20}, over->node());
    EXPECT_EQ(in.Raycast(root, Scene::P(50, 0)), popup);
}

TEST(CoreInput, RotatedAndScaledNodesAreHitByTheirTrueShape) {
    Scene s;
    Node* bar = s.Box("bar", {0, 0}, {200, 20});
    bar->localRotation = 90.0f;  // now 20 wide, 200 tall
    Input& in = s.h->GetInput();
    // After the turn the bar covers x within 10 and y within 100 of its centre. A test against the
    // unrotated box would give the opposite answers for these two points.
    EXPECT_EQ(in.Raycast(s.h->Root(), Scene::P(0, 90)), bar);
    EXPECT_EQ(in.Raycast(s.h->Root(), Scene::P(90, 0)), nullptr);
    bar->localScale = {0.0f, 1.0f};  // collapsed: never hit
    // Even the pivot itself misses, since a shape without width has no area and its transform has
    // no inverse.
    EXPECT_EQ(in.Raycast(s.h->Root(), Scene::P(0, 0)), nullptr);
}

TEST(CoreInput, EventsBubbleToTheFirstAncestorWithAHandler) {
    Scene s;
    Node* card = s.Box("card", {0, 0}, {100, 150});
    Node* face = s.Box("face", {0, 0}, {100, 150}, card, false);
    face->AddComponent<Image>();  // catches the pointer but handles nothing
    // Tap queues both press and release, so the one frame that follows delivers the whole click.
    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"card:down", "card:up", "card:click"}));
}

TEST(CoreInput, DragTakenByAnAncestorEndsThePressOnTheButton) {
    Scene s;
    Node* list = s.Box("list", {0, 0}, {400, 400});
    Node* item = s.h->CreateNode("item", list);
    item->sizeDelta = {100, 100};
    auto* button = item->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Input& in = s.h->GetInput();
    in.QueuePointerDown(Scene::P(0, 0));
    in.QueuePointerMove(Scene::P(0, 50));
    // The button takes the press. It has no drag handler, so the 50 px move looks further up and
    // gives the drag to the list, which cancels the press.
    s.h.Run(1);
    EXPECT_FALSE(button->IsPressed());
    in.QueuePointerUp(Scene::P(0, 50));
    s.h.Run(1);
    EXPECT_EQ(clicks, 0);
    // The list gets neither down nor up, because the press never belonged to it.
    EXPECT_EQ(s.log, (std::vector<std::string>{"list:begin", "list:drag", "list:end"}));

    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1);
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1);
    EXPECT_EQ(clicks, 1);
    button->interactable = true;
    // The button's own flag is on again, so it is the group on the same node that blocks this
    // click.
    item->AddComponent<CanvasGroup>()->interactable = false;
    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1);
    EXPECT_EQ(clicks, 1);
}

TEST(CoreInput, DoubleClickCountsWithinAShortTime) {
    Scene s;
    struct Clicks : Component, IPointerClickHandler {
        std::vector<int> counts;
        void OnPointerClick(PointerEventData& e) override { counts.push_back(e.clickCount); }
    };
    auto* c = s.Box("a", {0, 0}, {100, 100}, nullptr, false)->AddComponent<Clicks>();
    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1, 0.1f);
    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1, 0.5f);
    s.h.Tap(Scene::P(0, 0));
    s.h.Run(1, 0.1f);
    // A frame's time step counts before its input is handled, so the second tap comes 0.5 s after
    // the first and starts a new count. The third follows 0.1 s later and makes a double click.
    EXPECT_EQ(c->counts, (std::vector<int>{1, 1, 2}));
}

TEST(CoreInput, EscapeIsTheBackKey) {
    HeadlessEngine h;
    int back = 0;
    h->GetInput().onBack.AddListener([&] { ++back; });
    h->GetInput().QueueKeyDown(SDLK_ESCAPE);
    h->GetInput().QueueKeyDown(SDLK_ESCAPE, 0, true);  // auto-repeat is not a second press
    h->GetInput().QueueKeyDown(SDLK_n, KMOD_LCTRL);
    h.Run(1);
    EXPECT_EQ(back, 1);
    // This state describes the latest frame: it holds until the next Run and is cleared there even
    // if nothing new arrives.
    EXPECT_TRUE(h->GetInput().IsBackPressedThisFrame());
    EXPECT_TRUE(h->GetInput().GetKeyDown(SDLK_n));
    h.Run(1);
    EXPECT_FALSE(h->GetInput().IsBackPressedThisFrame());
    EXPECT_FALSE(h->GetInput().GetKeyDown(SDLK_n));
}

TEST(CoreInput, TypedTextArrivesInOrderWithTheKeysAndLastsOneFrame) {
    HeadlessEngine h;
    std::vector<std::string> events;
    // Both listeners write to the same vector; with separate ones the order between keys and text
    // would be lost.
    h->GetInput().onKeyDown.AddListener(
        [&](const KeyEvent& k) { events.push_back("key " + std::to_string(k.key)); });
    h->GetInput().onText.AddListener([&](const std::string& t) { events.push_back("text " + t); });
    h->GetInput().QueueKeyDown(SDLK_4);
    h->GetInput().QueueText("4");
    h->GetInput().QueueText("");  // nothing typed: no event
    h->GetInput().QueueKeyDown(SDLK_2);
    h->GetInput().QueueText("2é");
    h.Run(1);
    EXPECT_EQ(events, (std::vector<std::string>{"key " + std::to_string(SDLK_4), "text 4",
                                                "key " + std::to_string(SDLK_2), "text 2é"}));
    // The pieces typed in one frame are joined in the order they arrived.
    EXPECT_EQ(h->GetInput().TextThisFrame(), "42é");
    h.Run(1);
    EXPECT_EQ(h->GetInput().TextThisFrame(), "");
}

TEST(CoreInput, TheWindowTitleIsKeptAndHandedToTheBackend) {
    HeadlessEngine h;
    Screen& screen = h->GetScreen();
    EXPECT_EQ(screen.Title(), "Solitaire");
    screen.SetTitle("Solitaire - Deal 7");  // no backend handler: only kept
    EXPECT_EQ(screen.Title(), "Solitaire - Deal 7");
    std::vector<std::string> shown;
    screen.titleHandler = [&](const std::string& t) { shown.push_back(t); };
    screen.SetTitle("Solitaire - Deal 8");
    // Setting the handler does not replay the title kept earlier; it hears of the next change.
    EXPECT_EQ(shown, std::vector<std::string>{"Solitaire - Deal 8"});
    // The vector is destroyed before the engine, so the handler that refers to it is removed
    // first.
    screen.titleHandler = nullptr;
}

TEST(CoreInput, PressedNodeDestroyedMidDragGetsNoMoreEvents) {
    Scene s;
    Node* a = s.Box("a", {0, 0}, {100, 100});
    Input& in = s.h->GetInput();
    in.QueuePointerDown(Scene::P(0, 0));
    in.QueuePointerMove(Scene::P(30, 0));
    // Moving 30 px has started a drag, so the node is both pressed and dragged when it is
    // destroyed.
    s.h.Run(1);
    Destroy(a);
    s.h.Run(1);
    in.QueuePointerMove(Scene::P(40, 0));
    in.QueuePointerUp(Scene::P(40, 0));
    s.h.Run(1);  // under ASan a call into the freed node would fail here
    // Destruction ends the gesture silently, with neither up nor end for the node.
    EXPECT_EQ(s.log, (std::vector<std::string>{"a:down", "a:begin", "a:drag"}));
}

TEST(CoreInput, TogglesInAGroupKeepOneOn) {
    Scene s;
    auto* group = s.canvas->node()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        Node* n =
            s.Box(("t" + std::to_string(i)).c_str(), {i * 120.0f, 0}, {100, 100}, nullptr, false);
        auto* t = n->AddComponent<Toggle>();
        // The state is set before the listener is added, so the list of changes starts empty.
        t->SetIsOn(i == 0, false);
        t->SetGroup(group);
        t->onValueChanged.AddListener(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    s.h.Tap(Scene::P(240, 0));
    s.h.Run(1);
    // Turning on the third toggle switches off the first, and the off notice comes before the on
    // notice.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_EQ(group->ActiveToggle(), toggles[2]);
    s.h.Tap(Scene::P(240, 0));  // the one that is on stays on
    s.h.Run(1);
    EXPECT_TRUE(toggles[2]->isOn());
    // The second tap on the active toggle changes nothing, so no listener is called.
    EXPECT_EQ(changes.size(), 2u);
}

}  // namespace
}  // namespace engine
