#pragma once
// One worker thread that runs tasks after a delay, in the order they fall due (tasks due at the
// same time run in the order they were posted). The destructor drops the tasks not yet due and
// joins the thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace services {

class TaskThread {
public:
    using Clock = std::chrono::steady_clock;

    TaskThread();
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void Post(std::function<void()> task, int delayMs = 0);
    // Blocks until every task due by now has run (tasks they post at once included).
    void Flush();
    // Stops taking tasks and joins; later posts are dropped.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks_;
    uint64_t sequence_ = 0;
    bool stopping_ = false;
    bool running_ = false;  // a task is being run
    std::thread thread_;
};

}  // namespace services
