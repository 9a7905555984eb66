#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "engine/components.h"
#include "engine/preferences.h"
#include "engine/resources.h"

namespace engine {

namespace {

std::vector<Engine*>& Engines() {
    static std::vector<Engine*> engines;
    return engines;
}

template <class F>
void Guarded(const char* what, const Component* c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        spdlog::error("{} of a component on '{}' failed: {}", what,
                      c->node() ? c->node()->name : "?", e.what());
    } catch (...) {
        spdlog::error("{} of a component on '{}' failed", what, c->node() ? c->node()->name : "?");
    }
}

constexpr double kNever = std::numeric_limits<double>::infinity();
// Frames after the screen changes size: long enough for a watcher that polls the size every
// few tenths of a second.
constexpr double kFramesAfterResize = 0.5;

void CollectAll(Node* n, std::vector<Component*>& out) {
    for (auto& c : n->components()) out.push_back(c.get());
    for (auto& ch : n->children()) CollectAll(ch.get(), out);
}

void CollectLayouts(Node* n, std::vector<LayoutGroup*>& out) {
    if (!n->activeSelf() || n->IsDestroyed()) return;
    for (auto& c : n->components())
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled()) out.push_back(g);
    for (auto& ch : n->children()) CollectLayouts(ch.get(), out);
}

}  // namespace

Engine& Current() {
    if (Engines().empty()) throw std::logic_error("engine::Current() called with no engine");
    return *Engines().back();
}

bool HasCurrent() { return !Engines().empty(); }

Engine::Engine(Clock* clock) : clock_(clock), requestedAt_(kNever) {
    if (!clock_) {
        ownClock_ = std::make_unique<RealClock>();
        clock_ = ownClock_.get();
    }
    lastClock_ = clock_->Seconds();
    root_ = std::make_unique<Node>("Root");
    root_->sizeDelta = {0.0f, 0.0f};
    screen_.onSizeChanged.AddListener([this](int, int) {
        FitCanvases();
        // A size set before the first frame is where watchers start from, not a change.
        if (time_.frameCount > 0) RequestFramesFor(kFramesAfterResize);
    });
    Engines().push_back(this);
}

Engine::~Engine() {
    quitting_ = true;
    scheduler_.StopAll();
    tweens_.KillAll(false);
    std::vector<Component*> all;
    CollectAll(root_.get(), all);
    for (Component* c : all) {
        if (c->enableNotified_) {
            c->enableNotified_ = false;
            Guarded("OnDisable", c, [&] { c->OnDisable(); });
        }
        Guarded("OnDestroy", c, [&] { c->OnDestroy(); });
    }
    scheduler_.StopAll();
    tweens_.KillAll(false);
    root_.reset();
    std::erase(Engines(), this);
}

void Engine::Step() {
    double now = clock_->Seconds();
    // A long gap is a stall and counts as maximumDeltaTime, unless the loop slept because no
    // frame was needed: then the time slept until the due frame counts in full (a countdown
    // that asked to be woken sees its whole wait).
    const double limit = std::max(static_cast<double>(time_.maximumDeltaTime), idleStepLimit_);
    double dt = std::clamp(now - lastClock_, 0.0, limit);
    lastClock_ = now;
    RunFrame(static_cast<float>(dt));
}

void Engine::Step(float dt) {
    if (auto* manual = dynamic_cast<ManualClock*>(clock_)) manual->Advance(dt);
    lastClock_ = clock_->Seconds();
    RunFrame(std::max(dt, 0.0f));
}

Node* Engine::CreateNode(std::string name, Node* parent) {
    return (parent ? parent : root_.get())->AddChild(std::move(name));
}

Canvas* Engine::CreateCanvas(std::string name, Vec2 referenceResolution, float match,
                             int sortOrder) {
    Node* n = CreateNode(std::move(name));
    auto* c = n->AddComponent<Canvas>();
    c->referenceResolution = referenceResolution;
    c->matchWidthOrHeight = match;
    c->sortOrder = sortOrder;
    c->Fit(screen_);
    return c;
}

void Engine::FollowDisplay() {
    if (!resources || resources->displayScale <= 0.0) return;
    float scale = 0.0f;
    for (auto& child : root_->children())
        if (auto* c = child->GetComponent<Canvas>(); c && c->enabled())
            scale = std::max(scale, c->scaleFactor());
    const double wait = resources->FollowDisplayScale(scale, time_.unscaledTime);
    if (wait != std::numeric_limits<double>::infinity()) RequestFrameIn(wait);
}

void Engine::FitCanvases() {
    for (auto& child : root_->children())
        if (auto* c = child->GetComponent<Canvas>(); c && c->enabled()) c->Fit(screen_);
}

void Engine::ForceLayout() {
    std::vector<LayoutGroup*> groups;
    CollectLayouts(root_.get(), groups);
    for (LayoutGroup* g : groups) Guarded("Layout", g, [&] { g->Rebuild(); });
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
    if (onPosted_) onPosted_();
}

void Engine::SetPostedHandler(std::function<void()> handler) {
    std::lock_guard lock(postMutex_);
    onPosted_ = std::move(handler);
}

void Engine::RequestFrameIn(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    const double scale = time_.timeScale;
    if (scale <= 0.0f) return;  // game time stands still: the wait never ends by itself
    requestedAt_ = std::min(requestedAt_, time_.unscaledTime + seconds / scale);
}

bool Engine::HasUnstarted(const Node* node) const {
    if (!node->activeSelf() || node->IsDestroyed()) return false;
    for (const auto& c : node->components())
        if (c->enabled_ && !c->started_ && !c->destroyPending_) return true;
    for (const auto& ch : node->children())
        if (HasUnstarted(ch.get())) return true;
    return false;
}

void Engine::RequestFramesFor(double seconds) {
    framesUntil_ = std::max(framesUntil_, time_.unscaledTime + std::max(0.0, seconds));
}

Engine::FrameDemand Engine::Demand() {
    bool now = requestedNow_ || time_.unscaledTime < framesUntil_ || input_.HasQueued() ||
               input_.IsPointerDown() || tweens_.Animating() || HasUnstarted(root_.get());
    {
        std::lock_guard lock(postMutex_);
        now = now || !posted_.empty();
    }
    const Scheduler::Due due = scheduler_.NextDue();
    now = now || due.everyFrame;
    double at = requestedAt_;
    if (time_.timeScale > 0.0f && std::isfinite(due.gameTime))
        at = std::min(at, time_.unscaledTime + (due.gameTime - time_.time) / time_.timeScale);
    if (std::isfinite(due.realTime)) at = std::min(at, due.realTime);
    FrameDemand demand;
    demand.now = now;
    demand.wakeIn = now ? 0.0 : std::max(0.0, at - time_.unscaledTime);
    idleStepLimit_ = now || !std::isfinite(demand.wakeIn)
                         ? 0.0
                         : demand.wakeIn + static_cast<double>(time_.maximumDeltaTime);
    return demand;
}

void Engine::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    std::vector<Component*> comps;
    CollectComponents(root_.get(), comps);
    for (Component* c : comps)
        if (c->isActiveAndEnabled())
            Guarded("OnApplicationPause", c, [&] { c->OnApplicationPause(paused); });
}

void Engine::CollectComponents(Node* node, std::vector<Component*>& out) const {
    if (!node->activeSelf() || node->IsDestroyed()) return;
    for (auto& c : node->components())
        if (c->enabled_ && !c->destroyPending_) out.push_back(c.get());
    for (auto& ch : node->children()) CollectComponents(ch.get(), out);
}

void Engine::RunFrame(float unscaledDt) {
    // Requests made before this frame were for this frame.
    requestedNow_ = false;
    requestedAt_ = kNever;
    idleStepLimit_ = 0.0;
    time_.frameCount++;
    time_.unscaledDeltaTime = unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledDt;
    scheduler_.SetFrame(time_.frameCount, time_.time, time_.unscaledTime);
    tweens_.SetFrame(time_.frameCount);
    // The saves the frame asks for are made once, as it ends (or later, see savesWaitForIdle).
    Preferences* const store = preferences;
    if (store && !savesHeld_) store->HoldSaves();
    FitCanvases();
    FollowDisplay();

    // 1. input
    input_.Dispatch(root_.get(), time_.unscaledTime);

    // 2. posted calls
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& fn : posted) {
        try {
            fn();
        } catch (const std::exception& e) {
            spdlog::error("A posted call failed: {}", e.what());
        }
    }

    // 3. Start and Update
    std::vector<Component*> comps;
    CollectComponents(root_.get(), comps);
    auto live = [](Component* c) { return c->isActiveAndEnabled() && !c->node()->IsDestroyed(); };
    for (Component* c : comps)
        if (!c->started_ && live(c)) {
            c->started_ = true;
            Guarded("Start", c, [&] { c->Start(); });
        }
    for (Component* c : comps)
        if (c->started_ && live(c)) Guarded("Update", c, [&] { c->Update(time_.deltaTime); });

    // 4. routines
    scheduler_.Tick();

    // 5. tweens
    tweens_.Update(time_.deltaTime, unscaledDt);

    // 6. LateUpdate, then layout
    for (Component* c : comps)
        if (c->started_ && live(c))
            Guarded("LateUpdate", c, [&] { c->LateUpdate(time_.deltaTime); });
    ForceLayout();

    // 7. destruction
    DestroyPending();

    // 8. the frame's saves
    if (store) {
        const bool wait = savesWaitForIdle && Demand().now &&
                          (!savesHeld_ || time_.unscaledTime - savesHeldSince_ < kMostSaveWait);
        if (wait && !savesHeld_) {
            savesHeld_ = true;
            savesHeldSince_ = time_.unscaledTime;
        } else if (!wait) {
            savesHeld_ = false;
            store->ReleaseSaves();
        }
    }
}

void Engine::FlushSaves() {
    if (!savesHeld_) return;
    savesHeld_ = false;
    if (preferences) preferences->ReleaseSaves();
}

void Engine::MarkForDestroy(Node* node) {
    if (!node || node->destroyPending_) return;
    if (node == root_.get()) {
        spdlog::error("The scene root cannot be destroyed");
        return;
    }
    // The whole subtree is marked, so that nothing under it runs again this frame.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->destroyPending_) continue;
        n->destroyPending_ = true;
        pendingNodes_.push_back(n);
        for (auto& ch : n->children()) stack.push_back(ch.get());
    }
}

void Engine::MarkForDestroy(Component* component) {
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    pendingComponents_.push_back(component);
}

void Engine::DestroyPending() {
    // OnDestroy may destroy more; repeat until nothing is left (bounded against a loop that
    // keeps creating and destroying).
    for (int round = 0; round < 16 && (!pendingNodes_.empty() || !pendingComponents_.empty());
         ++round) {
        auto nodes = std::move(pendingNodes_);
        pendingNodes_.clear();
        auto removed = std::move(pendingComponents_);
        pendingComponents_.clear();

        // The top of each dying subtree: its parent is not dying itself.
        std::vector<Node*> tops;
        for (Node* n : nodes)
            if (!n->parent_ || !n->parent_->destroyPending_) tops.push_back(n);

        std::unordered_set<const Node*> dyingNodes;
        std::unordered_set<const Component*> dyingComps;
        std::vector<Component*> order;
        std::vector<Node*> stack;
        for (Node* top : tops) {
            stack.push_back(top);
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                if (!dyingNodes.insert(n).second) continue;
                for (auto& c : n->components_)
                    if (dyingComps.insert(c.get()).second) order.push_back(c.get());
                for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
                    stack.push_back(it->get());
            }
        }
        for (Component* c : removed)
            if (dyingComps.insert(c).second) order.push_back(c);

        for (Component* c : order) {
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                Guarded("OnDisable", c, [&] { c->OnDisable(); });
            }
            Guarded("OnDestroy", c, [&] { c->OnDestroy(); });
        }
        scheduler_.StopOwnedBy(dyingNodes);
        tweens_.KillOwnedBy(dyingNodes, dyingComps);
        for (const Node* n : dyingNodes) input_.Forget(n);

        for (Component* c : removed) {
            Node* owner = c->node_;
            if (dyingNodes.count(owner)) continue;  // freed with its node
            std::erase_if(owner->components_,
                          [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        for (Node* top : tops) {
            Node* parent = top->parent_;
            if (!parent) continue;
            std::erase_if(parent->children_,
                          [top](const std::unique_ptr<Node>& p) { return p.get() == top; });
        }
    }
}

}  // namespace engine
