#pragma once

// What the ThreadSanitizer build's hand-off bridges share: the sanitizer's
// annotations, and the library's own definition of a function a bridge
// stands in front of.

#include <atomic>
#include <utility>

extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
}

// Milliseconds this thread sleeps in every wake-up of an event loop it
// posts to, after the post and before the bridge's release of it: a test
// widens there the gap a busy machine can leave.
extern thread_local int tsan_wakeup_delay_ms;

// Milliseconds this thread sleeps at the start of every emission of a
// signal of our own classes, before Qt reads the sender's connections: a
// test widens there the gap in which another thread's connect() can still
// be called by the emission.
extern thread_local int tsan_emission_delay_ms;

// The next definition of that mangled name after the program's own; stops
// the program when there is none.
void *tsan_next_definition(const char *mangled);

// That definition, looked up on first use and kept in a relaxed atomic
// rather than a function-local static: the sanitizer takes a static's
// guarded initialisation for a hand-off from the first caller to every later
// one, which would order unrelated threads and hide their races.
template <typename F> class next_definition
{
public:
    explicit constexpr next_definition(const char *mangled) : mangled_(mangled) {}

    template <typename... Args> decltype(auto) operator()(Args &&...args) const
    {
        return get()(std::forward<Args>(args)...);
    }

    F get() const
    {
        F found = cached_.load(std::memory_order_relaxed);
        if (!found) {
            found = reinterpret_cast<F>(tsan_next_definition(mangled_));
            cached_.store(found, std::memory_order_relaxed);
        }
        return found;
    }

private:
    const char *mangled_;
    mutable std::atomic<F> cached_{nullptr};
};
