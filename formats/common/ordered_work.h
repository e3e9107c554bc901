#pragma once
// Independent pieces of a decode worked on by a few threads and handed to one consumer in their order, so
// that whatever the consumer does with them (records, notices, failures) is what a serial decode does. At
// most `threads` results are held ahead of the consumer, which bounds the memory in flight.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vi::fmt {

// The hardware's thread count, at least 1.
inline unsigned HardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// Threads for `pieces` pieces: the requested count (0: the hardware's), at most one a piece.
inline unsigned ThreadsFor(size_t pieces, unsigned requested) {
    const size_t want = requested ? requested : HardwareThreads();
    return unsigned(std::max<size_t>(1, std::min(want, pieces)));
}

template <class Result> class OrderedWork {
  public:
    // produce(i) for i from 0 below count. With one thread nothing runs until Take, which then produces
    // the piece itself, and no thread or lock is made: a single piece costs what a serial decode costs.
    OrderedWork(size_t count, unsigned threads, std::function<Result(size_t)> produce)
        : count_(count), produce_(std::move(produce)) {
        threads = ThreadsFor(count, threads);
        if (threads < 2)
            return;
        pool_ = std::make_unique<Pool>(threads);
        try {
            for (unsigned t = 0; t < threads; ++t)
                pool_->workers.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer threads than asked: the consumer produces what no worker takes.
        }
        if (pool_->workers.empty())
            pool_.reset();
    }
    ~OrderedWork() {
        if (!pool_)
            return;
        {
            std::lock_guard<std::mutex> lock(pool_->mutex);
            pool_->stop = true;
        }
        pool_->wake.notify_all();
        for (std::thread& t : pool_->workers)
            t.join();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // The next piece's result, in order; rethrows what producing it threw. At most count calls.
    Result Take() {
        const size_t i = taken_;
        if (!pool_) {
            ++taken_;
            return produce_(i);
        }
        Pool& p = *pool_;
        std::unique_lock<std::mutex> lock(p.mutex);
        Slot& slot = p.slots[i % p.slots.size()];
        if (!slot.started && p.next == i) {
            // No worker has it yet: produce it here rather than wait.
            ++p.next;
            slot.started = true;
            lock.unlock();
            Finish(slot, i);
            lock.lock();
        }
        p.done.wait(lock, [&] { return slot.done; });
        std::optional<Result> value = std::move(slot.value);
        std::exception_ptr error = slot.error;
        slot = Slot{};
        taken_ = i + 1;
        p.taken = taken_;
        lock.unlock();
        p.wake.notify_all(); // a slot is free again
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }

  private:
    struct Slot {
        bool started = false;
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
    };
    struct Pool {
        explicit Pool(unsigned threads) : slots(threads) {}
        std::vector<Slot> slots; // piece i in slots[i % size]: at most size pieces ahead of the consumer
        std::vector<std::thread> workers;
        std::mutex mutex;
        std::condition_variable wake, done;
        size_t next = 0;  // the next piece to start
        size_t taken = 0; // pieces handed to the consumer
        bool stop = false;
    };

    // Produces piece i into its slot (outside the lock) and marks it done.
    void Finish(Slot& slot, size_t i) {
        std::optional<Result> value;
        std::exception_ptr error;
        try {
            value.emplace(produce_(i));
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(pool_->mutex);
        slot.value = std::move(value);
        slot.error = error;
        slot.done = true;
        pool_->done.notify_all();
    }

    void Work() {
        Pool& p = *pool_;
        std::unique_lock<std::mutex> lock(p.mutex);
        for (;;) {
            p.wake.wait(lock,
                        [&] { return p.stop || p.next >= count_ || p.next < p.taken + p.slots.size(); });
            if (p.stop || p.next >= count_)
                return;
            const size_t i = p.next++;
            Slot& slot = p.slots[i % p.slots.size()];
            slot.started = true;
            lock.unlock();
            Finish(slot, i);
            lock.lock();
        }
    }

    const size_t count_;
    std::function<Result(size_t)> produce_;
    size_t taken_ = 0;           // the consumer's own count
    std::unique_ptr<Pool> pool_; // null: no threads, everything in Take
};

} // namespace vi::fmt
