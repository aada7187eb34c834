#pragma once

#include <QtGlobal>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANTA_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANTA_SANITIZER_HEAP 1
#endif
#endif

#ifdef ORVANTA_SANITIZER_HEAP
// The sanitizers' allocator keeps its own count (their header is not always
// installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

// The heap in use, as the allocator in force counts it: what a test can
// weigh the memory something keeps by.
inline qint64 heap_in_use()
{
#ifdef ORVANTA_SANITIZER_HEAP
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}
