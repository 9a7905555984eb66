#pragma once
// Tweens: values animated over time by the frame clock.
//
//   engine::MoveAnchored(card, {0, 200}, 0.3f)->SetEase(Ease::OutCubic)->OnComplete([] {...});
//   auto seq = engine::NewSequence();
//   seq->Append(engine::Scale(n, {1.2f, 1.2f}, 0.1f))->AppendInterval(0.5f)->AppendCallback(f);
//
// A tween is created playing and first advances in the next tweens phase; its start value is
// read then (after its delay). When it ends it jumps to the end value, OnComplete runs exactly
// once, and the manager lets it go. Tweens bound to a node stop when the node is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/math.h"

namespace engine {

class Node;
class Component;
class Graphic;
class CanvasGroup;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,
    InBack,
    OutBounce,
    OutElastic,
    InOutSine,
    OutSine,
};
// Eased progress for t in 0..1 (f(0) = 0, f(1) = 1; back and elastic overshoot in between).
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    Tween* SetEase(Ease ease) {
        ease_ = ease;
        return this;
    }
    Tween* SetDelay(float seconds) {
        delay_ = seconds;
        return this;
    }
    // loops < 0 repeats forever; 0 and 1 both play once.
    Tween* SetLoops(int loops, LoopType type = LoopType::Restart);
    // Ignore Time::timeScale.
    Tween* SetUnscaled(bool unscaled = true) {
        unscaled_ = unscaled;
        return this;
    }
    Tween* OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return this;
    }
    // After each loop (the last one included).
    Tween* OnStepComplete(std::function<void()> fn) {
        onStep_ = std::move(fn);
        return this;
    }
    Tween* OnUpdate(std::function<void()> fn) {
        onUpdate_ = std::move(fn);
        return this;
    }
    // Binds the tween to a node (KillTweens, destruction) without changing what it animates.
    Tween* SetTarget(Node* node) {
        target_ = node;
        return this;
    }

    // Stops the tween; with complete it first jumps to the end and runs OnComplete.
    void Kill(bool complete = false);
    // Jumps to the end (of every loop) and completes; endless tweens complete their current loop.
    void Complete() { Kill(true); }
    void Pause() { paused_ = true; }
    void Play() { paused_ = false; }
    bool IsPlaying() const { return !killed_ && !paused_; }
    bool IsActive() const { return !killed_; }

    Node* target() const { return target_; }
    // One loop without the delay.
    virtual float Duration() const = 0;
    // Delay plus every loop; infinity for endless tweens.
    float FullDuration() const;
    float Elapsed() const { return elapsed_; }
    int CompletedLoops() const { return completedLoops_; }

protected:
    friend class TweenManager;
    friend class Sequence;
    using NodeSet = std::unordered_set<const Node*>;
    using ComponentSet = std::unordered_set<const Component*>;

    // Called once, when the tween first reaches the end of its delay.
    virtual void Begin() {}
    // Shows the tween at `t` seconds into one loop (0..Duration()); backwards on yoyo returns.
    virtual void Show(float t, bool backwards) = 0;
    // Called when a loop starts to be shown (loop 0 included).
    virtual void OnLoopStart(int loop, bool backwards) {}
    // Whether the tween animates one of these nodes or components.
    virtual bool BoundTo(const NodeSet& nodes, const ComponentSet& components) const;
    // Positions the tween at `t` seconds from its start (delay included), running step and
    // completion callbacks as their moments are passed.
    void Goto(float t);
    // Back to the start value (a sequence rewinding past this tween's start).
    void Rewind();
    // Advances by dt; returns false once the tween has completed or was killed.
    bool Advance(float dt);
    float Progress(float t) const { return Evaluate(ease_, t); }
    bool Backwards(int loop) const { return loopType_ == LoopType::Yoyo && loop % 2 == 1; }
    void FireComplete();

    Ease ease_ = Ease::OutQuad;
    float delay_ = 0.0f;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    bool unscaled_ = false;
    bool paused_ = false;
    bool killed_ = false;
    bool begun_ = false;
    bool inSequence_ = false;
    bool endReported_ = false;
    float elapsed_ = 0.0f;
    int completedLoops_ = 0;
    int currentLoop_ = -1;
    uint64_t addedFrame_ = 0;
    Node* target_ = nullptr;
    std::function<void()> onComplete_, onStep_, onUpdate_;
};

// A value tween from the value found at its start to an end value.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(T)> set, T end, float duration,
               const Component* component = nullptr)
        : get_(std::move(get)),
          set_(std::move(set)),
          end_(end),
          duration_(duration),
          component_(component) {}
    float Duration() const override { return duration_; }
    // Makes the tween start from `from` instead of the current value.
    ValueTween* From(T from) {
        from_ = from;
        hasFrom_ = true;
        return this;
    }

protected:
    void Begin() override { start_ = hasFrom_ ? from_ : get_(); }
    void Show(float t, bool) override {
        float p = duration_ > 0.0f ? Progress(t / duration_) : 1.0f;
        set_(start_ + (end_ - start_) * p);
    }
    bool BoundTo(const NodeSet& nodes, const ComponentSet& components) const override {
        return Tween::BoundTo(nodes, components) || (component_ && components.count(component_));
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    T start_{}, end_{}, from_{};
    bool hasFrom_ = false;
    float duration_;
    const Component* component_;
};

// Tweens and callbacks placed on one timeline. Tweens added to a sequence belong to it.
class Sequence : public Tween {
public:
    Sequence() { ease_ = Ease::Linear; }
    Sequence* Append(std::shared_ptr<Tween> tween);
    // At the same start as the last appended or joined tween.
    Sequence* Join(std::shared_ptr<Tween> tween);
    Sequence* AppendInterval(float seconds);
    Sequence* AppendCallback(std::function<void()> fn);
    Sequence* Insert(float at, std::shared_ptr<Tween> tween);
    // The same for a tween reached through a chained setter (`Move(...)->SetEase(...)`).
    Sequence* Append(Tween* tween) { return Append(Shared(tween)); }
    Sequence* Join(Tween* tween) { return Join(Shared(tween)); }
    Sequence* Insert(float at, Tween* tween) { return Insert(at, Shared(tween)); }
    Sequence* InsertCallback(float at, std::function<void()> fn);
    Sequence* SetLoops(int loops, LoopType type = LoopType::Restart) {
        Tween::SetLoops(loops, type);
        return this;
    }
    Sequence* OnComplete(std::function<void()> fn) {
        Tween::OnComplete(std::move(fn));
        return this;
    }
    float Duration() const override { return duration_; }

protected:
    void Show(float t, bool backwards) override;
    void OnLoopStart(int loop, bool backwards) override;
    bool BoundTo(const NodeSet& nodes, const ComponentSet& components) const override;

private:
    struct Item {
        float start = 0.0f;
        std::shared_ptr<Tween> tween;  // or a callback
        std::function<void()> callback;
    };
    void Add(float at, std::shared_ptr<Tween> tween);
    static std::shared_ptr<Tween> Shared(Tween* t) { return t ? t->shared_from_this() : nullptr; }
    std::vector<Item> items_;
    float duration_ = 0.0f;
    float lastStart_ = 0.0f;
    float shown_ = -1.0f;  // the last time shown in the current loop
};

class TweenManager {
public:
    TweenManager() = default;
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Starts playing the tween from the next Update.
    void Add(std::shared_ptr<Tween> tween);
    // The tweens phase. Walks a copy: tweens added meanwhile start next frame.
    void Update(float dt, float unscaledDt);
    // Kills every tween bound to the node (not its children). Returns how many.
    int KillTweens(const Node* node, bool complete = false);
    int KillTweens(const Component* component, bool complete = false);
    void KillAll(bool complete = false);
    // Kills, without completing, every tween bound to one of these nodes or components.
    void KillOwnedBy(const std::unordered_set<const Node*>& nodes,
                     const std::unordered_set<const Component*>& components);
    size_t Count() const;
    // Whether a tween is playing (not paused, not killed): the scene moves until it ends.
    bool Animating() const;
    // The frame being run: a tween added during frame F first advances in frame F + 1.
    void SetFrame(uint64_t frame) { frame_ = frame; }

private:
    std::vector<std::shared_ptr<Tween>> tweens_;
    uint64_t frame_ = 0;
};

// ---- Factories: each creates a tween on the current engine's manager.
std::shared_ptr<Tween> MoveAnchored(Node* node, Vec2 to, float duration);
std::shared_ptr<Tween> MoveLocal(Node* node, Vec3 to, float duration);
std::shared_ptr<Tween> MoveWorld(Node* node, Vec3 to, float duration);
std::shared_ptr<Tween> Scale(Node* node, Vec2 to, float duration);
std::shared_ptr<Tween> Rotate(Node* node, float toDegrees, float duration);
std::shared_ptr<Tween> SizeTo(Node* node, Vec2 to, float duration);
std::shared_ptr<Tween> Fade(Graphic* graphic, float toAlpha, float duration);
std::shared_ptr<Tween> Fade(CanvasGroup* group, float toAlpha, float duration);
std::shared_ptr<Tween> ColorTo(Graphic* graphic, Color to, float duration);
// Any float: reads getter at the start, writes setter each frame. Bound to `target` if given.
std::shared_ptr<Tween> To(std::function<float()> getter, std::function<void(float)> setter,
                          float to, float duration, Node* target = nullptr);
std::shared_ptr<Sequence> NewSequence();
int KillTweens(Node* node, bool complete = false);

}  // namespace engine
