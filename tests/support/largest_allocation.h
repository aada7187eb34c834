#pragma once

// The largest single block the program allocates while a watch is on, in
// any thread: a decoder that sizes its picture from a header before any
// bound judges it shows as one huge block, even when it fails and frees it
// at once (the heap in use before and after would not show it). Counted by
// the sanitizers' allocator, which the suite's checked builds use; without
// it nothing is counted and available() says so.

#include <QtGlobal>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANTA_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANTA_ALLOCATION_HOOKS 1
#endif
#endif

#ifdef ORVANTA_ALLOCATION_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
#endif

namespace largest_allocation {

inline std::atomic<bool> &watching()
{
    static std::atomic<bool> on{false};
    return on;
}

inline std::atomic<size_t> &largest()
{
    static std::atomic<size_t> seen{0};
    return seen;
}

inline bool available()
{
#ifdef ORVANTA_ALLOCATION_HOOKS
    return true;
#else
    return false;
#endif
}

// Watches from here until the object goes; most() is the largest block
// allocated meanwhile.
class Watch
{
public:
    Watch()
    {
#ifdef ORVANTA_ALLOCATION_HOOKS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&note, nullptr) != 0;
        Q_UNUSED(installed)
#endif
        largest() = 0;
        watching() = true;
    }
    ~Watch() { watching() = false; }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    qint64 most() const { return qint64(largest().load()); }

private:
    static void note(const volatile void *, size_t size)
    {
        if (!watching().load(std::memory_order_relaxed))
            return;
        size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
};

} // namespace largest_allocation
