#pragma once
// A list of callbacks raised together (button clicks, value changes, the back key).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    uint64_t AddListener(Fn fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void RemoveListener(uint64_t id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t Count() const { return listeners_.size(); }

    // Calls a copy of the list, so a listener may add or remove listeners while it runs.
    void Invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& e : copy) e.fn(args...);
    }

private:
    struct Entry {
        uint64_t id;
        Fn fn;
    };
    std::vector<Entry> listeners_;
    uint64_t nextId_ = 0;
};

}  // namespace engine
