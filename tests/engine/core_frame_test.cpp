/*
 * These tests drive a headless engine one frame at a time and compare what happened with the
 * expected order or position. Small components, a coroutine and a tween write words into a shared
 * vector, so the sequence of words shows the order of the frame's phases. The later tests read
 * time, layout rectangles, screen size and scroll position straight from the engine after h.Run.
 * Input and posted calls are queued first and take effect when a frame runs, so the order of
 * queueing, Run and checks matters. The log vectors are declared before the engine because
 * teardown can still write to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/components.h"
#include "engine/headless.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// Adds one word per callback to a vector it does not own. It has no pointer-up handler, so a full
// tap on its node logs a single "input".
struct Phases : Component, IPointerDownHandler {
    Log* log;
    explicit Phases(Log* l) : log(l) {}
    void OnPointerDown(PointerEventData&) override { log->push_back("input"); }
    void Update(float) override { log->push_back("update"); }
    void LateUpdate(float) override { log->push_back("late"); }
    void OnDestroy() override { log->push_back("destroy"); }
};

struct ProbeLayout : LayoutGroup {
    // While this is null, Arrange stays silent, so a test can attach the group first and start
    // listening later.
    Log* log = nullptr;
    void Arrange() override {
        if (log) log->push_back("layout");
    }
};

// The wait comes before the write, so nothing is logged until a frame after the start resumes the
// coroutine. The loop has no exit of its own; it stops when the node it was started on goes away.
Routine EveryFrame(Log* log) {
    for (;;) {
        co_await NextFrame();
        log->push_back("routine");
    }
}

TEST(CoreFrame, PhasesRunInTheirFixedOrder) {
    Log log;
    HeadlessEngine h;
    Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, 0);
    Node* n = h->CreateNode("n", canvas->node());
    n->AddComponent<Phases>(&log);
    n->AddComponent<ProbeLayout>();
    h->Routines().Start(EveryFrame(&log), n);
    // This warm-up frame gets the routine to its first wait, so the next frame would log it if the
    // node were still alive.
    h.Run(1);
    n->GetComponent<ProbeLayout>()->log = &log;
    To([] { return 0.0f; }, [&log](float) { log.push_back("tween"); }, 1.0f, 100.0f, n);
    log.clear();

    h->GetInput().QueuePointerDown({360, 640});
    h->GetInput().QueuePointerUp({360, 640});
    h->Post([&] { log.push_back("posted"); });
    // The node is marked while input and a posted call are already waiting. The posted call
    // belongs to no node, so it still runs, ahead of the deferred destroy.
    Destroy(n);
    h.Run(1);
    // Marked before the frame: not hit, not updated, no routine or tween step, then freed.
    EXPECT_EQ(log, (Log{"posted", "destroy"}));
    log.clear();

    Node* m = h->CreateNode("m", canvas->node());
    m->AddComponent<Phases>(&log);
    m->AddComponent<ProbeLayout>()->log = &log;
    h->Routines().Start(EveryFrame(&log), m);
    // The setter logs a word where a real one would store the value, which makes a tween step
    // visible in the same sequence as the callbacks.
    To([] { return 0.0f; }, [&log](float) { log.push_back("tween"); }, 1.0f, 100.0f, m);
    h.Run(1);
    // Drops the words of the first frame, so the comparison below sees one complete frame and
    // nothing else.
    log.clear();
    h->GetInput().QueuePointerDown({360, 640});
    h->GetInput().QueuePointerUp({360, 640});
    h->Post([&] { log.push_back("posted"); });
    h.Run(1);
    // The tap was queued before the post and is also handled first. Routines and tweens run
    // between Update and LateUpdate, and layout comes last, so it sees positions changed by the
    // phases before it.
    EXPECT_EQ(log, (Log{"input", "posted", "update", "routine", "tween", "late", "layout"}));
}

TEST(CoreFrame, WhatIsAddedDuringAFrameFirstRunsInTheNext) {
    Log log;
    HeadlessEngine h;
    struct Spawner : Component {
        Log* log = nullptr;
        bool spawned = false;
        void Update(float) override {
            log->push_back("spawner");
            // Without this guard a new child and a new posted call would be added each frame, and
            // the second frame's log would grow.
            if (spawned) return;
            spawned = true;
            node()->AddChild("late")->AddComponent<Phases>(log);
            // The log pointer is copied into the lambda, so the posted call does not depend on the
            // component still existing when it runs.
            Current().Post([l = log] { l->push_back("posted"); });
        }
    };
    h->CreateNode("s")->AddComponent<Spawner>()->log = &log;
    h.Run(1);
    // The new child's LateUpdate is missing too, although that phase comes after the Update that
    // created the child.
    EXPECT_EQ(log, (Log{"spawner"}));
    log.clear();
    h.Run(1);
    // The posted call leads because posted calls run before Update. The spawner precedes its
    // child, which joined the update order later.
    EXPECT_EQ(log, (Log{"posted", "spawner", "update", "late"}));
}

TEST(CoreFrame, PostIsSafeFromOtherThreadsAndKeepsOrder) {
    HeadlessEngine h;
    std::vector<int> got;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&h, &got, t] {
            // The thread number is coded in the value: thread 2 posts 2000 to 2249, and v / 1000
            // gives 2 back. The vector needs no lock, because the posted calls touch it during
            // h.Run on the test's own thread.
            for (int i = 0; i < 250; ++i) h->Post([&got, v = t * 1000 + i] { got.push_back(v); });
        });
    // Joining before the frame ensures that the 4 * 250 calls are queued when Run starts;
    // otherwise the count of 1000 could fall short.
    for (auto& t : threads) t.join();
    h.Run(1);
    ASSERT_EQ(got.size(), 1000u);
    // Each thread's calls run in the order it posted them.
    for (int t = 0; t < 4; ++t) {
        // Starts below zero so that thread 0's first value, 0, passes the strict comparison.
        int last = -1;
        for (int v : got)
            if (v / 1000 == t) {
                EXPECT_GT(v, last);
                last = v;
            }
    }
}

TEST(CoreFrame, TimeAdvancesWithScaleAndClampsStalls) {
    HeadlessEngine h;
    h.Run(4, 0.25f);
    EXPECT_EQ(h->GetTime().frameCount, 4u);
    // Four frames of 0.25 s make 1.0 s.
    EXPECT_NEAR(h->GetTime().time, 1.0, 1e-6);
    h->SetTimeScale(2.0f);
    h.Run(1, 0.25f);
    // The scale applies to the new frame alone: 1.0 + 0.25 * 2 = 1.5, while the unscaled time
    // grows by the plain 0.25 to 1.25.
    EXPECT_NEAR(h->GetTime().time, 1.5, 1e-6);
    EXPECT_NEAR(h->GetTime().unscaledTime, 1.25, 1e-6);
    h->SetTimeScale(1.0f);
    h.clock().Advance(30.0);  // a stall read from the clock counts as one long frame at most
    h->Step();
    EXPECT_NEAR(h->GetTime().unscaledDeltaTime, h->GetTime().maximumDeltaTime, 1e-6);
}

TEST(CoreLayout, GroupsPlaceActiveChildren) {
    HeadlessEngine h;
    Node* row = h->CreateNode("row");
    row->sizeDelta = {400, 100};
    auto* hg = row->AddComponent<HorizontalLayoutGroup>();
    hg->padding = {10, 10, 5, 5};
    hg->spacing = 20;
    hg->childAlignment = TextAnchor::MiddleCenter;
    std::vector<Node*> kids;
    for (float w : {50.0f, 60.0f, 70.0f}) {
        Node* k = h->CreateNode("k", row);
        // The heights become 25, 30 and 35, so vertical centring gives a different top offset for
        // each child.
        k->sizeDelta = {w, w / 2};
        kids.push_back(k);
    }
    Node* hidden = h->CreateNode("hidden", row);
    // If the hidden node were counted, its extra spacing of 20 alone would move the row's start 10
    // to the left.
    hidden->SetActive(false);
    h.Run(1);
    // Content 50+60+70+2*20 = 220 wide, centred in the padded 380: starts 80 from the left.
    auto left = [&](Node* n) { return n->WorldRect().xMin() - row->WorldRect().xMin(); };
    // World y grows upwards, so a distance from the top is measured between the yMax values.
    auto top = [&](Node* n) { return row->WorldRect().yMax() - n->WorldRect().yMax(); };
    EXPECT_NEAR(left(kids[0]), 90, 1e-3);
    // Each start is the previous start plus width plus spacing: 90 + 50 + 20 = 160, then 160 + 60
    // + 20 = 240.
    EXPECT_NEAR(left(kids[1]), 160, 1e-3);
    EXPECT_NEAR(left(kids[2]), 240, 1e-3);
    EXPECT_NEAR(top(kids[0]), 37.5f, 1e-3);  // (100 - 25) / 2
    EXPECT_NEAR(top(kids[2]), 32.5f, 1e-3);

    Node* grid = h->CreateNode("grid");
    grid->sizeDelta = {300, 300};
    auto* gg = grid->AddComponent<GridLayoutGroup>();
    gg->cellSize = {80, 40};
    gg->spacing = {10, 5};
    gg->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    gg->constraintCount = 3;
    std::vector<Node*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(h->CreateNode("c", grid));
    h.Run(1);
    auto gleft = [&](Node* n) { return n->WorldRect().xMin() - grid->WorldRect().xMin(); };
    auto gtop = [&](Node* n) { return grid->WorldRect().yMax() - n->WorldRect().yMax(); };
    // Index 4 in three columns is row 1, column 1 counted from zero: x = 80 + 10 = 90 and y = 40 +
    // 5 = 45.
    EXPECT_NEAR(gleft(cells[4]), 90, 1e-3);  // second column of the second row
    EXPECT_NEAR(gtop(cells[4]), 45, 1e-3);
    // The cells were created without a size, so this one comes from the grid.
    EXPECT_EQ(cells[4]->RectSize(), (Vec2{80, 40}));
}

TEST(CoreScreen, OrientationFollowsTheWindowAndRequestsResizeIt) {
    HeadlessEngine h(540, 960);
    Screen& s = h->GetScreen();
    Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, 0);
    EXPECT_EQ(s.orientation(), ScreenOrientation::Portrait);
    // With no resizeHandler set, the request swaps width and height itself, before any frame runs.
    s.RequestOrientation(ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(s.width(), 960);
    EXPECT_EQ(s.height(), 540);
    EXPECT_EQ(s.orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(s.deviceOrientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_NEAR(canvas->node()->WorldRect().max().x, 960, 1e-3);  // canvases refit at once
    s.RequestOrientation(ScreenOrientation::LandscapeRight);      // same shape: no resize
    EXPECT_EQ(s.width(), 960);
    EXPECT_EQ(s.orientation(), ScreenOrientation::LandscapeRight);

    std::pair<int, int> asked{0, 0};
    s.resizeHandler = [&](int w, int hgt) { asked = {w, hgt}; };
    s.RequestOrientation(ScreenOrientation::Portrait);
    // With a handler set, the request passes on the swapped size and leaves the screen's own
    // values as they were.
    EXPECT_EQ(asked, (std::pair<int, int>{540, 960}));
    EXPECT_EQ(s.width(), 960);  // the backend resizes when the window manager agrees
    EXPECT_EQ(s.safeArea(), (Rect{0, 0, 960, 540}));
}

TEST(CoreScroll, PagedListSnapsToNearestOrFlicksOnePage) {
    HeadlessEngine h;
    Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, 0);
    Node* view = h->CreateNode("view", canvas->node());
    view->sizeDelta = {400, 300};
    view->AddComponent<Mask>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    scroll->paged = true;
    Node* content = h->CreateNode("content", view);
    // With anchors and pivot on the left edge, page p is in view when the content's x is -400 * p.
    content->anchorMin = content->anchorMax = content->pivot = {0, 0.5f};
    content->sizeDelta = {1600, 300};
    content->anchoredPosition = {0, 0};
    for (int i = 0; i < 4; ++i) {
        Node* page = h->CreateNode("page", content);
        page->anchorMin = page->anchorMax = page->pivot = {0, 0.5f};
        page->sizeDelta = {400, 300};
        page->anchoredPosition = {400.0f * i, 0};
    }
    scroll->content = content;
    std::vector<int> snapped;
    scroll->onSnapFinished.AddListener([&](int p) { snapped.push_back(p); });
    EXPECT_EQ(scroll->PageCount(), 4);
    EXPECT_EQ(scroll->NearestPage(), 0);

    Input& in = h->GetInput();
    Vec2 c{360, 640};
    // Slow drag 150 px to the left over many frames: back to page 0.
    in.QueuePointerDown(c);
    h.Run(1);
    // The drag totals 30 * 5 = 150 px, less than half of a 400 px page, so page 0 stays the
    // nearest.
    for (int i = 1; i <= 30; ++i) {
        in.QueuePointerMove(c - Vec2{5.0f * i, 0});
        h.Run(1, 0.1f);
    }
    h.Run(3, 0.1f);  // held still: the speed dies down
    in.QueuePointerUp(c - Vec2{150, 0});
    h.Run(10, 0.1f);
    EXPECT_EQ(snapped, (std::vector<int>{0}));
    EXPECT_NEAR(content->anchoredPosition.x, 0, 1e-3);

    // A fast flick of 100 px turns exactly one page.
    in.QueuePointerDown(c);
    h.Run(1);
    // The 100 px are covered in two frames of 1/60 s, about 3000 px per second. By distance alone
    // the list would return to page 0, so it is the speed that turns the page.
    in.QueuePointerMove(c - Vec2{50, 0});
    h.Run(1, 1.0f / 60);
    in.QueuePointerMove(c - Vec2{100, 0});
    h.Run(1, 1.0f / 60);
    in.QueuePointerUp(c - Vec2{100, 0});
    h.Run(30);
    EXPECT_EQ(snapped.back(), 1);
    EXPECT_NEAR(content->anchoredPosition.x, -400, 1e-3);

    // Dragging cannot pull the list past its ends.
    in.QueuePointerDown(c);
    in.QueuePointerMove(c + Vec2{300, 0});
    in.QueuePointerMove(c + Vec2{900, 0});
    // From x = -400 a move of 900 would reach 500; the content stops at 0 while the pointer is
    // still down.
    h.Run(1);
    EXPECT_NEAR(content->anchoredPosition.x, 0, 1e-3);
    in.QueuePointerUp(c + Vec2{900, 0});
    h.Run(1);

    // No frame runs before the checks, so with false the position and the snap event are both
    // settled inside the call. Page 3 lies at -3 * 400 = -1200.
    scroll->SnapToPage(7, false);  // clamped to the last page
    EXPECT_EQ(snapped.back(), 3);
    EXPECT_NEAR(content->anchoredPosition.x, -1200, 1e-3);
}

}  // namespace
}  // namespace engine
