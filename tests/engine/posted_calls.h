#pragma once
// Calls posted from the resources' worker threads, held until the test runs them.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/resources.h"

namespace kxtest {

class PostedCalls {
public:
    engine::Resources::Poster Poster() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            arrived_.notify_all();
        };
    }
    // Waits (boundedly) until `count` calls have come, then runs them; false if they did not.
    bool RunWhen(size_t count) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(20),
                               [&] { return calls_.size() >= count; }))
            return false;
        auto calls = std::move(calls_);
        calls_.clear();
        lock.unlock();
        for (auto& call : calls) call();
        return true;
    }
    size_t Waiting() {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::function<void()>> calls_;
};

}  // namespace kxtest
