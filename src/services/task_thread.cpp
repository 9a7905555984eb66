/*
 * Runs posted tasks one at a time on a worker thread. Post files each under its due time and Run
 * takes the earliest, sleeping until it is due or a new post wakes it. One mutex guards the queue
 * and flags, and idle_ tells Flush when to look again.
 */
#include "services/task_thread.h"

#include <spdlog/spdlog.h>

namespace services {

TaskThread::TaskThread() : thread_([this] { Run(); }) {}

TaskThread::~TaskThread() { Stop(); }

void TaskThread::Post(std::function<void()> task, int delayMs) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        const auto due = Clock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0);
        // The sequence number orders tasks with equal due times.
        tasks_.emplace(std::pair{due, sequence_++}, std::move(task));
    }
    wake_.notify_one();
}

void TaskThread::Flush() {
    std::unique_lock lock(mutex_);
    if (thread_.get_id() == std::this_thread::get_id()) return;  // a task cannot wait for itself
    idle_.wait(lock, [this] {
        if (stopping_) return true;
        // Run removes a task before running it, so an empty queue alone does not mean the work is
        // done.
        if (running_) return false;
        return tasks_.empty() || tasks_.begin()->first.first > Clock::now();
    });
}

void TaskThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    // A task may call Stop, but a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TaskThread::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            idle_.notify_all();
            wake_.wait(lock);
            continue;
        }
        const auto due = tasks_.begin()->first.first;
        if (due > Clock::now()) {
            idle_.notify_all();
            wake_.wait_until(lock, due);
            continue;
        }
        auto task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
        running_ = true;
        // Unlocked so the task can call Post.
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            spdlog::error("ad network task threw: {}", e.what());
        }
        lock.lock();
        running_ = false;
    }
    idle_.notify_all();
}

}  // namespace services
