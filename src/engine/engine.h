#pragma once
// The engine: the scene, the frame loop and the services every part of the game reaches.
//
// One frame (Step) runs, in this order:
//   1. input queued since the last frame is dispatched;
//   2. calls posted with Post() (from any thread) run;
//   3. Start (first frame of a component) and Update of every active component;
//   4. routines whose wait is over are resumed;
//   5. tweens advance;
//   6. LateUpdate, then layout groups place their children;
//   7. nodes and components marked for destruction get OnDestroy and are freed.
// Every phase walks a copy of its list: what is added during a frame first runs in the next.
//
// Frames on demand: a scene where nothing moves needs no frame. After each frame Demand() says
// whether the next one is needed at once (a tween plays, a routine waits for a frame or checks
// a condition, the pointer is held, input or posted calls wait, a component has yet to start,
// or someone called RequestFrame()), and otherwise when one falls due (the end of a routine's
// timed wait, or a time asked for with RequestFrameIn()). A window's loop sleeps until then or
// until an event arrives; tests that step frames themselves are unaffected.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/screen.h"
#include "engine/time.h"
#include "engine/tween.h"

namespace engine {

class Preferences;
class Resources;
class Audio;
class WebClient;
class Canvas;

class Engine {
public:
    // The clock is not owned; nullptr uses a real clock of the engine's own.
    explicit Engine(Clock* clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame with the time read from the clock.
    void Step();
    // Runs one frame of exactly dt game seconds (before timeScale); advances the clock first
    // when it is a ManualClock.
    void Step(float dt);

    // The scene root: canvases are its children. It has no size and sits at the origin.
    Node* Root() const { return root_.get(); }
    // A new node under `parent` (the root when nullptr).
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // A child of the root with a Canvas fitted to the screen.
    Canvas* CreateCanvas(std::string name, Vec2 referenceResolution, float matchWidthOrHeight,
                         int sortOrder = 0);
    // Fits every canvas to the screen now (also done at the start of each frame).
    void FitCanvases();
    // Runs every dirty layout group now.
    void ForceLayout();

    Scheduler& Routines() { return scheduler_; }
    TweenManager& Tweens() { return tweens_; }
    Input& GetInput() { return input_; }
    Screen& GetScreen() { return screen_; }
    const Time& GetTime() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale; }
    void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }

    // Thread-safe: fn runs on the frame thread in phase 2 of the next frame.
    void Post(std::function<void()> fn);
    // Runs (on the posting thread) after each Post, so that a loop asleep until the next event
    // wakes for the call; the window sets it, nullptr clears it.
    void SetPostedHandler(std::function<void()> handler);

    struct FrameDemand {
        // The next frame is needed as soon as possible.
        bool now = false;
        // Otherwise, clock seconds from the end of the last frame until one is due; infinity
        // when nothing is due at all.
        double wakeIn = 0.0;
    };
    // What the scene needs of the frame loop after the frame just run (and anything asked since).
    FrameDemand Demand();
    // One more frame as soon as possible: a change made now shows only after another frame.
    void RequestFrame() { requestedNow_ = true; }
    // A frame once `seconds` of game time have passed (a countdown's next visible change).
    // Requests hold for the frame they are made in (or the next one, between frames): whoever
    // still needs the time asks again in each frame.
    void RequestFrameIn(double seconds);
    // Frames one after the other for `seconds` of clock time from now, across frames (after the
    // screen changes size, so that whatever polls it sees the new size).
    void RequestFramesFor(double seconds);

    // Calls OnApplicationPause(paused) on every component (when the state changes).
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }

    // Stops the frame loop at the end of the current frame (the app's loop reads it).
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    bool IsQuitting() const { return quitting_; }
    // "Linux", "Android", ...: what the game reports as its platform.
    std::string platform = "Linux";

    // The saves a frame asks for are made as it ends (one transaction for them all). With
    // savesWaitForIdle (the window sets it), those asked for while something moves wait until
    // the frame loop next goes to sleep (FlushSaves(), called by the window as it does) or until
    // they have waited kMostSaveWait seconds, so that no frame of a moving scene waits for the
    // disk.
    bool savesWaitForIdle = false;
    static constexpr double kMostSaveWait = 2.0;
    void FlushSaves();

    // Platform services, installed by the app; not owned, may be null in tests.
    Preferences* preferences = nullptr;
    Resources* resources = nullptr;
    Audio* audio = nullptr;
    WebClient* web = nullptr;

    // Destruction queue (used by Destroy() and Node::RemoveComponent()).
    void MarkForDestroy(Node* node);
    void MarkForDestroy(Component* component);

private:
    void RunFrame(float unscaledDt);
    // Saves held over from earlier frames while something moved, and since when.
    bool savesHeld_ = false;
    double savesHeldSince_ = 0.0;
    // Tells the resources the scale the canvases need, so that pictures follow a resize.
    void FollowDisplay();
    void DestroyPending();
    void CollectComponents(Node* node, std::vector<Component*>& out) const;
    // An active, enabled component under `node` that has not had its Start yet.
    bool HasUnstarted(const Node* node) const;

    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    double lastClock_ = 0.0;
    Time time_;
    Screen screen_;
    Input input_;
    Scheduler scheduler_;
    TweenManager tweens_;
    std::unique_ptr<Node> root_;
    std::vector<Node*> pendingNodes_;
    std::vector<Component*> pendingComponents_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::function<void()> onPosted_;  // guarded by postMutex_
    bool requestedNow_ = false;
    double requestedAt_;        // clock time (unscaled) of the earliest RequestFrameIn
    double framesUntil_ = 0.0;  // clock time (unscaled) RequestFramesFor runs frames until
    // The longest step after a frame that needed no next one: the sleep until its due time.
    double idleStepLimit_ = 0.0;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool quitting_ = false;
};

// The engine of the process (the last one constructed and not yet destroyed).
Engine& Current();
bool HasCurrent();

}  // namespace engine
