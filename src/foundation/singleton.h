#pragma once
// Singleton<T>: the one way to make a run-long object (EventManager, PlayerManager, SettingManager,
// the sound, localization and backdrop managers, the deal library, the ad library's classes).
//
// The scene makes each of them once, while it builds itself, with T::Create(): a node named
// "(singleton) <type name>" under the scene root holding a new T, whose Init() runs once. The
// scene hands the object to whatever it builds; T::Instance() is only a view of that same
// object for the code that names the global access. The object is destroyed with the scene (its
// node goes with the engine's root). Instance() answers nullptr with a logged warning before
// Create(), after the object is gone, and once the engine has begun tearing down; the last save
// on pause, which runs after a quit was requested, still reaches every manager.
//
// Create() is guarded by a lock and answers the existing object when there is one (an object of
// T already placed in the scene by hand counts too). Without an engine it logs an error and
// answers nullptr.

#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/engine.h"
#include "engine/node.h"
#include "foundation/kx_log.h"

namespace kx_detail {
// A readable name of a type ("KX::AdSdk").
std::string TypeName(const std::type_info& type);
}  // namespace kx_detail

template <class T>
class Singleton : public engine::Component {
    using Base = Singleton<T>;

public:
    // Makes the object (once) on the current engine, constructed from `args`; the scene calls
    // this and hands in what the object needs.
    template <class... Args>
    static T* Create(Args&&... args) {
        std::lock_guard lock(Mutex());
        if (instance_) return instance_;
        if (!engine::HasCurrent()) {
            KXLog::Error("[Singleton] no engine to create '{}' in", Name());
            return nullptr;
        }
        engine::Engine& engine = engine::Current();
        if (T* found = engine.Root()->GetComponentInChildren<T>(true)) {
            instance_ = found;
            return instance_;
        }
        engine::Node* node = engine.CreateNode("(singleton) " + Name());
        instance_ = node->AddComponent<T>(std::forward<Args>(args)...);
        static_cast<Base*>(instance_)->Init();
        return instance_;
    }

    // The object the scene made; nullptr (logged) when there is none.
    static T* Instance() {
        std::lock_guard lock(Mutex());
        if (instance_ && engine::HasCurrent() && engine::Current().IsQuitting()) {
            KXLog::Warning("[Singleton] '{}' asked for while the application quits; none given",
                           Name());
            return nullptr;
        }
        if (!instance_) KXLog::Warning("[Singleton] '{}' asked for before it was made", Name());
        return instance_;
    }
    // Whether Instance() would answer an object (without logging).
    static bool Exists() {
        std::lock_guard lock(Mutex());
        return instance_ && !(engine::HasCurrent() && engine::Current().IsQuitting());
    }

    ~Singleton() override {
        if (instance_ && static_cast<Base*>(instance_) == this) instance_ = nullptr;
    }

protected:
    Singleton() = default;
    // Called once, right after Create() made the object.
    virtual void Init() {}
    // For a T that builds itself in its own way (its own Create with arguments): the object it
    // made becomes the one Instance() answers, unless there is one already.
    static void Adopt(T* object) {
        std::lock_guard lock(Mutex());
        if (!instance_) instance_ = object;
    }

private:
    static std::string Name() { return kx_detail::TypeName(typeid(T)); }
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex mutex;
        return mutex;
    }
    static inline T* instance_ = nullptr;
};

namespace KX {
// The ad library names its singletons KX::Singleton; it is the same kind.
template <class T>
using Singleton = ::Singleton<T>;
}  // namespace KX
