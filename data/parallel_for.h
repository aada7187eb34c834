#pragma once

#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Runs work(i) for i in [0, count) on the machine's cores and returns when
// all are done. For independent pieces of one request (decoding and drawing
// the icons of a fill), each touching only its own objects.
template <typename Work> void parallel_for(int count, const Work &work)
{
    const int threads = std::min(count / 64 + 1, std::max(1, QThread::idealThreadCount()));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<int> next(0);
    const auto drain = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(drain);
    drain();
    for (std::thread &helper : helpers)
        helper.join();
}
