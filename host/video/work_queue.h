// A bounded queue handing work from the game's thread to one encoding thread: the producer
// waits while it is full, so the encoders set the pace and hold at most `capacity` items.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace video {

template <typename T>
class WorkQueue {
public:
    explicit WorkQueue(size_t capacity) : capacity_(capacity) {}

    void push(T item) {
        std::unique_lock lock(mutex_);
        roomLeft_.wait(lock, [this] { return items_.size() < capacity_ || closed_; });
        if (closed_) return;
        items_.push_back(std::move(item));
        itemReady_.notify_one();
    }

    // The next item; none once the queue is closed and empty.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        itemReady_.wait(lock, [this] { return !items_.empty() || closed_; });
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        roomLeft_.notify_one();
        return item;
    }

    // No more items: the consumer takes what is queued, then gets none; a producer stops waiting.
    void close() { shut(false); }
    // The same, and what is queued is dropped.
    void abandon() { shut(true); }

private:
    void shut(bool dropQueued) {
        std::lock_guard lock(mutex_);
        if (dropQueued) items_.clear();
        closed_ = true;
        itemReady_.notify_all();
        roomLeft_.notify_all();
    }

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable itemReady_, roomLeft_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace video
