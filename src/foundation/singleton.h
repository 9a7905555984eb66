#pragma once
// The two kinds of run-long singletons.
//
// ManagerSingleton<T>: the game's managers (EventManager, PlayerManager, SettingManager, ...).
// The first Instance() creates a node named after T under the scene root, attaches T and calls
// T::Init() once. T derives from ManagerSingleton<T> and may override Init().
//
// KX::Singleton<T>: the ad library's kind. Instance() first looks for an existing T anywhere in
// the scene, otherwise creates a node "(singleton) <type name>" holding a new T. After the
// application has begun to quit it answers nullptr and logs a warning.
//
// Both guard creation with a lock and forget the instance when its component is destroyed
// (so a test that builds a new engine gets a new instance). Both need an engine: without one
// Instance() logs an error and answers nullptr.

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/engine.h"
#include "engine/node.h"
#include "foundation/kx_log.h"

namespace kx_detail {
// A readable name of a type ("KX::AdSdk").
std::string TypeName(const std::type_info& type);
}  // namespace kx_detail

template <class T>
class ManagerSingleton : public engine::Component {
    using Base = ManagerSingleton<T>;

public:
    static T* Instance() {
        std::lock_guard lock(Mutex());
        if (instance_) return instance_;
        if (!engine::HasCurrent()) {
            KXLog::Error("{}: no engine to create the manager in", kx_detail::TypeName(typeid(T)));
            return nullptr;
        }
        engine::Node* node = engine::Current().CreateNode(kx_detail::TypeName(typeid(T)));
        instance_ = node->AddComponent<T>();
        static_cast<ManagerSingleton<T>*>(instance_)->Init();
        return instance_;
    }
    static bool Exists() { return instance_ != nullptr; }

    ~ManagerSingleton() override {
        if (instance_ && static_cast<Base*>(instance_) == this) instance_ = nullptr;
    }

protected:
    ManagerSingleton() = default;
    // Called once, right after the instance was created.
    virtual void Init() {}

private:
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex mutex;
        return mutex;
    }
    static inline T* instance_ = nullptr;
};

namespace KX {

template <class T>
class Singleton : public engine::Component {
    using Base = Singleton<T>;

public:
    static T* Instance() {
        std::lock_guard lock(Mutex());
        if (!engine::HasCurrent()) {
            KXLog::Error("[Singleton] no engine for an instance of '{}'",
                         kx_detail::TypeName(typeid(T)));
            return nullptr;
        }
        engine::Engine& engine = engine::Current();
        if (engine.IsQuitting() || engine.QuitRequested()) {
            KXLog::Warning(
                "[Singleton] '{}' asked for after the application began to quit; "
                "no instance given",
                kx_detail::TypeName(typeid(T)));
            return nullptr;
        }
        if (instance_) return instance_;
        if (T* found = engine.Root()->GetComponentInChildren<T>(true)) {
            instance_ = found;
            return instance_;
        }
        engine::Node* node = engine.CreateNode("(singleton) " + kx_detail::TypeName(typeid(T)));
        instance_ = node->AddComponent<T>();
        return instance_;
    }

    ~Singleton() override {
        if (instance_ && static_cast<Base*>(instance_) == this) instance_ = nullptr;
    }

protected:
    Singleton() = default;

private:
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex mutex;
        return mutex;
    }
    static inline T* instance_ = nullptr;
};

}  // namespace KX
