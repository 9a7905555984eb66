#pragma once
// The game's message bus. Handlers are registered per message name; a post calls every handler
// of that name on the posting thread before it returns, so a handler that posts again nests the
// second delivery inside the first. A name nobody listens to is simply dropped.
//
// MessageDispatcher is the bus itself; EventManager is the run-long manager that owns one.

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/singleton.h"

// One delivered message: its name and at most one value (bool, int, an enumeration as int, or
// an engine::CivilTime date), absent for messages without data.
struct Message {
    std::string name;
    std::any data;

    bool HasData() const { return data.has_value(); }
    // The value as T; `fallback` when absent or of another type. Enumerations travel as int,
    // so a receiver may read one either as its enumeration or as int.
    template <class T>
    T Get(T fallback = T{}) const {
        if constexpr (std::is_enum_v<T>) {
            if (const int* value = std::any_cast<int>(&data)) return static_cast<T>(*value);
        } else {
            if (const T* value = std::any_cast<T>(&data)) return *value;
        }
        return fallback;
    }
};

class MessageDispatcher {
public:
    using Handler = std::function<void(const Message&)>;
    using ListenerId = int;

    ListenerId AddListener(std::string_view name, Handler handler);
    void RemoveListener(std::string_view name, ListenerId id);
    void ClearListeners();
    void PostMessage(std::string_view name);
    void PostMessageData(std::string_view name, std::any data);
    size_t ListenerCount(std::string_view name) const;

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Handler> handler;
    };
    std::map<std::string, std::vector<Entry>, std::less<>> handlers_;
    ListenerId nextId_ = 1;
};

class EventManager : public Singleton<EventManager> {
public:
    using Handler = MessageDispatcher::Handler;
    using ListenerId = MessageDispatcher::ListenerId;

    ListenerId AddListener(std::string_view name, Handler handler) {
        return dispatcher_.AddListener(name, std::move(handler));
    }
    void RemoveListener(std::string_view name, ListenerId id) {
        dispatcher_.RemoveListener(name, id);
    }
    void ClearListeners() { dispatcher_.ClearListeners(); }
    void PostMessage(std::string_view name) { dispatcher_.PostMessage(name); }
    template <class T>
    void PostMessageData(std::string_view name, T data) {
        if constexpr (std::is_enum_v<T>) {
            dispatcher_.PostMessageData(name, std::any(static_cast<int>(data)));
        } else {
            dispatcher_.PostMessageData(name, std::any(std::move(data)));
        }
    }

private:
    MessageDispatcher dispatcher_;
};
