/*
 * Animates values over time. TweenManager::Update advances each top-level tween; Tween::Goto turns
 * the elapsed time into a loop and a position within it and passes that to Show. A Sequence is
 * itself a tween whose Show moves its children with Goto and fires the callbacks its play head
 * crosses. The factories at the end build value tweens and register them with the current engine's
 * manager. The flags killed_ and inSequence_ decide what the manager still runs: it drops finished
 * tweens, and children are driven by their sequence alone.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace engine {

// Colour arithmetic for ValueTween<Color>.
Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
Color operator-(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
Color operator*(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }

// Clamps t to 0..1, but the result may leave that range: InBack at 0.5 gives about -0.088, so
// setters must cope with overshoot.
float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f;
    constexpr float c3 = c1 + 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            // The two halves meet at 0.5, and the second mirrors the first: 0.25 gives 0.125 and
            // 0.75 gives 0.875.
            return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case Ease::OutBack:
            return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBounce: {
            constexpr float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1.0f / d1) return n1 * t * t;
            if (t < 2.0f / d1) {
                // Shifting t centres each later parabola on its own low point. The curve reaches 1
                // at t = 1 / 2.75, dips to 0.75 at 1.5 / 2.75 and is back at 1 at 2 / 2.75.
                t -= 1.5f / d1;
                return n1 * t * t + 0.75f;
            }
            if (t < 2.5f / d1) {
                t -= 2.25f / d1;
                return n1 * t * t + 0.9375f;
            }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
        case Ease::OutElastic: {
            if (t <= 0.0f) return 0.0f;
            // The formula gives about 1.0005 at t = 1, so the end is pinned to land exactly on the
            // target.
            if (t >= 1.0f) return 1.0f;
            constexpr float c4 = 2.0f * kPi / 3.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
        }
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case Ease::OutSine: return std::sin(t * kPi / 2.0f);
    }
    return t;
}

// ---------------------------------------------------------------- Tween

Tween* Tween::SetLoops(int loops, LoopType type) {
    // Zero loops count as one; a negative number means endless.
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return this;
}

float Tween::FullDuration() const {
    if (loops_ < 0) return std::numeric_limits<float>::infinity();
    // The delay counts once, not per loop: a delay of 0.5 and 3 loops of 2 seconds give 6.5.
    return delay_ + Duration() * static_cast<float>(loops_);
}

// Only the target node is compared here; the component set is ignored.
bool Tween::BoundTo(const NodeSet& nodes, const ComponentSet&) const {
    return target_ && nodes.count(target_);
}

void Tween::FireComplete() {
    // The flag is set before the callback runs, so a call back into this tween cannot report the
    // same end twice.
    if (endReported_) return;
    endReported_ = true;
    // A child of a sequence stays alive, because the sequence may show it again in a later loop or
    // on the way back.
    if (!inSequence_) killed_ = true;
    if (onComplete_) {
        // The copy keeps the function alive while it runs, even if it replaces onComplete_.
        auto fn = onComplete_;
        fn();
    }
}

// Here t is counted from before the delay. Begin runs once, on the first call at or past the
// delay, not when the tween is made.
void Tween::Goto(float t) {
    if (t < delay_) return;
    if (!begun_) {
        begun_ = true;
        Begin();
    }
    const float d = Duration();
    const bool endless = loops_ < 0;
    const float local = t - delay_;
    int loop = 0;
    float within = d;
    bool atEnd = !endless;
    if (d > 0.0f) {
        // With a delay of 1 and 3 loops of 2 seconds, t = 4.5 gives loop 1 and 1.5 within it. At t
        // = 7 the division gives loop 3, which is pulled back to the end of loop 2, the last one.
        // A zero duration skips this and is at its end at once unless endless.
        loop = static_cast<int>(std::floor(local / d));
        within = local - static_cast<float>(loop) * d;
        atEnd = !endless && loop >= loops_;
        if (atEnd) {
            loop = loops_ - 1;
            within = d;
        }
    }
    if (loop != currentLoop_) {
        if (currentLoop_ >= 0 && loop > currentLoop_) {
            // Finish every loop passed since the last frame (bounded: a tiny duration and a
            // long stall must not stall the frame).
            int first = std::max(currentLoop_, loop - 64);
            for (int k = first; k < loop; ++k) {
                // OnLoopStart already ran for currentLoop_ when that loop was entered, so only the
                // loops passed since need it. Going from loop 2 to 5 finishes 2, 3 and 4.
                if (k != currentLoop_) OnLoopStart(k, Backwards(k));
                // A loop finishes at 0 when it runs backwards and at d otherwise.
                Show(Backwards(k) ? 0.0f : d, Backwards(k));
                ++completedLoops_;
                if (onStep_) onStep_();
                // The step callback, or one fired within Show, may have killed the tween.
                if (killed_) return;
            }
        } else if (loop < currentLoop_) {
            // The play head moved back, as when a sequence runs its children in reverse, so only
            // the loops before this one count as completed.
            completedLoops_ = loop;
        }
        currentLoop_ = loop;
        OnLoopStart(loop, Backwards(loop));
    }
    bool back = Backwards(loop);
    // A backwards loop is mirrored: 0.5 seconds into one of 2 seconds shows position 1.5.
    Show(back ? d - within : within, back);
    if (atEnd) {
        // A sequence keeps calling Goto at the end time of a finished child, so the flag limits
        // the last step and the completion to one report.
        if (!endReported_) {
            completedLoops_ = loops_;
            if (onStep_) onStep_();
            FireComplete();
        }
    } else {
        // Moving back off the end arms the report again, so a child completes once more on the
        // next pass.
        endReported_ = false;
    }
}

void Tween::Rewind() {
    // A tween that has not begun has written nothing, so there is no value to put back. begun_
    // stays set, so playing again does not repeat Begin.
    if (begun_) Show(0.0f, false);
    currentLoop_ = -1;
    completedLoops_ = 0;
    endReported_ = false;
}

// Returns whether the tween is still alive. A paused one is alive but gains no time. onUpdate_
// runs after the value is set, and is left out when Goto has just ended the tween.
bool Tween::Advance(float dt) {
    if (killed_) return false;
    if (paused_) return true;
    elapsed_ += dt;
    Goto(elapsed_);
    if (!killed_ && onUpdate_) onUpdate_();
    return !killed_;
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    if (complete) {
        // An endless tween has no final time to jump to, so completing it finishes the loop it is
        // in, at 0 if that loop runs backwards.
        if (loops_ < 0) {
            if (!begun_) {
                begun_ = true;
                Begin();
            }
            int loop = std::max(currentLoop_, 0);
            Show(Backwards(loop) ? 0.0f : Duration(), Backwards(loop));
            FireComplete();
        } else {
            elapsed_ = FullDuration();
            // Goto takes the ordinary path to the end, so the step and completion callbacks fire
            // as well.
            Goto(elapsed_);
        }
    }
    killed_ = true;
}

// ---------------------------------------------------------------- Sequence

void Sequence::Add(float at, std::shared_ptr<Tween> tween) {
    if (!tween) return;
    // An endless tween would make the sequence's duration infinite.
    if (tween->loops_ < 0) {
        spdlog::warn("An endless tween cannot be part of a sequence; it plays once there");
        tween->loops_ = 1;
    }
    tween->inSequence_ = true;
    // The length is read now, so loops and delay have to be set before the tween is added. Taking
    // the maximum keeps a short joined tween from shortening the sequence.
    duration_ = std::max(duration_, at + tween->FullDuration());
    items_.push_back({at, std::move(tween), {}});
}

Sequence* Sequence::Append(std::shared_ptr<Tween> tween) {
    // Join reads this start. Appending A (2 s) and B (1 s), then joining C (3 s), puts B and C
    // both at 2 and makes the sequence 5 long.
    lastStart_ = duration_;
    Add(duration_, std::move(tween));
    return this;
}

Sequence* Sequence::Join(std::shared_ptr<Tween> tween) {
    Add(lastStart_, std::move(tween));
    return this;
}

Sequence* Sequence::AppendInterval(float seconds) {
    // lastStart_ stays as it was, so a Join after an interval still lines up with the last
    // appended tween.
    duration_ += std::max(seconds, 0.0f);
    return this;
}

Sequence* Sequence::AppendCallback(std::function<void()> fn) {
    items_.push_back({duration_, nullptr, std::move(fn)});
    return this;
}

Sequence* Sequence::Insert(float at, std::shared_ptr<Tween> tween) {
    Add(std::max(at, 0.0f), std::move(tween));
    return this;
}

Sequence* Sequence::InsertCallback(float at, std::function<void()> fn) {
    at = std::max(at, 0.0f);
    // The sequence is lengthened if needed so that the play head reaches the callback.
    duration_ = std::max(duration_, at);
    items_.push_back({at, nullptr, std::move(fn)});
    return this;
}

// Sets where the play head comes from. With -1, a callback at 0 counts as crossed; with 0 it does
// not, since the backwards loop before has just fired it.
void Sequence::OnLoopStart(int loop, bool backwards) {
    // Callbacks fire when the play head crosses them; a new forward loop of a restarting
    // sequence crosses its start again, a yoyo turn does not cross its turning point twice.
    if (backwards) shown_ = duration_;
    else shown_ = (loop == 0 || loopType_ == LoopType::Restart) ? -1.0f : 0.0f;
    // The children must forget their finished state to play and complete again. They go back in
    // reverse order for the same reason as in Show.
    if (!backwards && loop > 0 && loopType_ == LoopType::Restart)
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if (it->tween) it->tween->Rewind();
}

void Sequence::Show(float t, bool backwards) {
    // Tweens that have not started at t go back to their start, latest first, so that the
    // earliest one on a shared value has the last word; then the started ones, in order.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (it->tween && !it->tween->killed_ && t - it->start < it->tween->delay_ &&
            it->tween->begun_)
            it->tween->Rewind();
    // Finished children are held at their end on every call, and on a shared value the started
    // tween added last wins.
    for (auto& item : items_) {
        if (!item.tween || item.tween->killed_) continue;
        float local = t - item.start;
        if (local < 0.0f) continue;
        item.tween->Goto(std::min(local, item.tween->FullDuration()));
    }
    float prev = shown_;
    shown_ = t;
    auto items = items_;  // a callback may kill the sequence
    for (auto& item : items) {
        if (!item.callback) continue;
        // The interval excludes the old position and includes the new one. Moving from 1.0 to 1.5
        // fires a callback at 1.5 but not one at 1.0, and the next frame, starting at 1.5, does
        // not fire it again.
        bool crossed = t >= prev ? (item.start > prev && item.start <= t)
                                 : (item.start < prev && item.start >= t);
        if (crossed) item.callback();
    }
}

bool Sequence::BoundTo(const NodeSet& nodes, const ComponentSet& components) const {
    if (Tween::BoundTo(nodes, components)) return true;
    // One bound child is enough, so killing the tweens of that child's node ends the whole
    // sequence.
    for (auto& item : items_)
        if (item.tween && item.tween->BoundTo(nodes, components)) return true;
    return false;
}

// ---------------------------------------------------------------- TweenManager

TweenManager::~TweenManager() { tweens_.clear(); }

void TweenManager::Add(std::shared_ptr<Tween> tween) {
    if (!tween) return;
    // Update skips a tween until frame_ has moved past this stamp, which leaves time to set it up
    // or put it into a sequence.
    tween->addedFrame_ = frame_;
    tweens_.push_back(std::move(tween));
}

void TweenManager::Update(float dt, float unscaledDt) {
    // Callbacks may add or kill tweens, which changes tweens_ during the loop. The copy keeps the
    // iteration valid and the tweens alive.
    auto snapshot = tweens_;
    for (auto& t : snapshot) {
        if (t->killed_ || t->inSequence_ || t->addedFrame_ >= frame_) continue;
        // The setter is not run on a node already marked destroyed.
        if (t->target_ && t->target_->IsDestroyed()) continue;
        try {
            // An exception drops this tween alone; the others still advance.
            t->Advance(t->unscaled_ ? unscaledDt : dt);
        } catch (const std::exception& e) {
            spdlog::error("A tween stopped on an exception: {}", e.what());
            t->killed_ = true;
        }
    }
    // Children leave the list here and live on through their sequence's items.
    std::erase_if(tweens_,
                  [](const std::shared_ptr<Tween>& t) { return t->killed_ || t->inSequence_; });
}

int TweenManager::KillTweens(const Node* node, bool complete) {
    if (!node) return 0;
    Tween::NodeSet nodes{node};
    int n = 0;
    auto snapshot = tweens_;
    for (auto& t : snapshot)
        if (!t->killed_ && !t->inSequence_ && t->BoundTo(nodes, {})) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

int TweenManager::KillTweens(const Component* component, bool complete) {
    if (!component) return 0;
    Tween::ComponentSet comps{component};
    int n = 0;
    auto snapshot = tweens_;
    for (auto& t : snapshot)
        if (!t->killed_ && !t->inSequence_ && t->BoundTo({}, comps)) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

void TweenManager::KillAll(bool complete) {
    // Completing may run callbacks that add tweens; the copy allows that, and the clear below
    // removes those new ones too.
    auto snapshot = tweens_;
    for (auto& t : snapshot)
        if (!t->inSequence_) t->Kill(complete);
    tweens_.clear();
}

void TweenManager::KillOwnedBy(const std::unordered_set<const Node*>& nodes,
                               const std::unordered_set<const Component*>& components) {
    if (nodes.empty() && components.empty()) return;
    // Setting the flag directly writes no value and runs no callback, so nodes and components
    // being destroyed are not touched and the list cannot change during the loop.
    for (auto& t : tweens_)
        if (!t->killed_ && t->BoundTo(nodes, components)) t->killed_ = true;
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return t->killed_; });
}

size_t TweenManager::Count() const {
    // Killed tweens may wait in the list until the next Update, so they are left out.
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) {
        return !t->killed_ && !t->inSequence_;
    }));
}

bool TweenManager::Animating() const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [](const auto& t) { return !t->inSequence_ && t->IsPlaying(); });
}

// ---------------------------------------------------------------- factories

namespace {
// T is named by the callers because it cannot be deduced from a lambda passed as a std::function.
// The manager and the caller share ownership of the result.
template <class T>
std::shared_ptr<Tween> Make(std::function<T()> get, std::function<void(T)> set, T to,
                            float duration, Node* target, const Component* component = nullptr) {
    auto t =
        std::make_shared<ValueTween<T>>(std::move(get), std::move(set), to, duration, component);
    t->SetTarget(target);
    Current().Tweens().Add(t);
    return t;
}
}  // namespace

// The lambdas hold a bare node pointer. Passing the node as target too lets Update skip the tween
// once the node is destroyed and KillOwnedBy find it.
std::shared_ptr<Tween> MoveAnchored(Node* node, Vec2 to, float duration) {
    return Make<Vec2>([node] { return node->anchoredPosition; },
                      [node](Vec2 v) { node->anchoredPosition = v; }, to, duration, node);
}

std::shared_ptr<Tween> MoveLocal(Node* node, Vec3 to, float duration) {
    return Make<Vec3>([node] { return node->localPosition(); },
                      [node](Vec3 v) { node->SetLocalPosition(v); }, to, duration, node);
}

std::shared_ptr<Tween> MoveWorld(Node* node, Vec3 to, float duration) {
    return Make<Vec3>([node] { return node->WorldPosition(); },
                      [node](Vec3 v) { node->SetWorldPosition(v); }, to, duration, node);
}

std::shared_ptr<Tween> Scale(Node* node, Vec2 to, float duration) {
    return Make<Vec2>([node] { return node->localScale; }, [node](Vec2 v) { node->localScale = v; },
                      to, duration, node);
}

std::shared_ptr<Tween> Rotate(Node* node, float toDegrees, float duration) {
    return Make<float>([node] { return node->localRotation; },
                       [node](float v) { node->localRotation = v; }, toDegrees, duration, node);
}

std::shared_ptr<Tween> SizeTo(Node* node, Vec2 to, float duration) {
    return Make<Vec2>([node] { return node->RectSize(); }, [node](Vec2 v) { node->SetSize(v); }, to,
                      duration, node);
}

// Only alpha is written, so the graphic's red, green and blue can change meanwhile.
std::shared_ptr<Tween> Fade(Graphic* g, float toAlpha, float duration) {
    return Make<float>([g] { return g->color.a; }, [g](float a) { g->color.a = a; }, toAlpha,
                       duration, g->node(), g);
}

std::shared_ptr<Tween> Fade(CanvasGroup* group, float toAlpha, float duration) {
    return Make<float>([group] { return group->alpha; }, [group](float a) { group->alpha = a; },
                       toAlpha, duration, group->node(), group);
}

// This writes all four channels, so a Fade running on the same graphic competes with it for alpha.
std::shared_ptr<Tween> ColorTo(Graphic* g, Color to, float duration) {
    return Make<Color>([g] { return g->color; }, [g](Color c) { g->color = c; }, to, duration,
                       g->node(), g);
}

// With a null target no node kill finds this tween, so whatever the getter and setter capture has
// to outlive it or the caller has to kill it.
std::shared_ptr<Tween> To(std::function<float()> getter, std::function<void(float)> setter,
                          float to, float duration, Node* target) {
    return Make<float>(std::move(getter), std::move(setter), to, duration, target);
}

// The sequence is registered while still empty; it is not advanced in the frame it was made, so
// that frame can fill it.
std::shared_ptr<Sequence> NewSequence() {
    auto s = std::make_shared<Sequence>();
    Current().Tweens().Add(s);
    return s;
}

int KillTweens(Node* node, bool complete) { return Current().Tweens().KillTweens(node, complete); }

}  // namespace engine
