#pragma once

// Shared pieces of the benchmark programs: fair timing and the output lines
// that scripts/bench collects.
//
// Smoke mode: with ORVANTA_BENCH_SMOKE=1 in the environment a benchmark runs
// once with a tiny size, well under a few seconds, as the test command's
// check that it still builds and runs (its figures then mean nothing). Every
// benchmark honours it: sizes go through bench::sized(full, tiny), and
// bench::compare then times each side once, without warm-up.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline bool smoke()
{
    return qgetenv("ORVANTA_BENCH_SMOKE") == "1";
}

// `full` for a measuring run, `tiny` in smoke mode.
template <typename T> T sized(T full, T tiny)
{
    return smoke() ? tiny : full;
}

// Seconds of one run of `work`; `prepare` runs untimed before it.
inline double time_once(const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    if (prepare)
        prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0)
        return 0.0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The mean of the middle half of the values: as deaf to a few outliers as
// the median, yet steadier from run to run, since it averages many values
// instead of taking one.
inline double interquartile_mean(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0)
        return 0.0;
    const size_t from = n / 4;
    const size_t to = n - n / 4;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += values[i];
    return sum / double(to - from);
}

// Medians of our path and of its baseline, measured alternately (each goes
// first every other round) after a warm-up of both, so caches, clocks,
// thread pools and the load of the machine treat them alike.
struct comparison
{
    double ours = 0;
    double baseline = 0;
    double ratio() const { return baseline > 0 ? ours / baseline : 0; }
};

inline comparison compare(const std::function<void()> &ours, const std::function<void()> &baseline,
                          int repetitions = 21, int warm_up = 3,
                          const std::function<void()> &prepare_ours = {},
                          const std::function<void()> &prepare_baseline = {})
{
    if (smoke()) {
        repetitions = 1;
        warm_up = 0;
    }
    for (int i = 0; i < warm_up; ++i) {
        time_once(ours, prepare_ours);
        time_once(baseline, prepare_baseline);
    }
    std::vector<double> our_times;
    std::vector<double> baseline_times;
    for (int i = 0; i < repetitions; ++i) {
        if (i % 2) {
            baseline_times.push_back(time_once(baseline, prepare_baseline));
            our_times.push_back(time_once(ours, prepare_ours));
        } else {
            our_times.push_back(time_once(ours, prepare_ours));
            baseline_times.push_back(time_once(baseline, prepare_baseline));
        }
    }
    return {median(our_times), median(baseline_times)};
}

// Runs the event loop until `done` holds; false after `ms` milliseconds
// without it (for benchmarks that start a worker and wait for it).
inline bool wait_until(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void print_ratio(const char *name, double ratio)
{
    std::printf("RATIO %s %.3f\n", name, ratio);
    std::fflush(stdout);
}

inline void print_value(const char *name, double value, const char *unit)
{
    std::printf("VALUE %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The throwaway PostgreSQL cluster that scripts/bench starts: the state file
// named by ORVANTA_PG_STATE holds PGTEST_HOST=, PGTEST_PORT= and PGTEST_DIR=.
struct pg_cluster
{
    QString host;
    int port = 0;
    bool available() const { return port > 0; }
};

inline pg_cluster pg_cluster_from_state()
{
    pg_cluster cluster;
    QFile state(QString::fromLocal8Bit(qgetenv("ORVANTA_PG_STATE")));
    if (state.fileName().isEmpty() || !state.open(QIODevice::ReadOnly | QIODevice::Text))
        return cluster;
    while (!state.atEnd()) {
        const QString line = QString::fromUtf8(state.readLine()).trimmed();
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == QLatin1String("PGTEST_HOST"))
            cluster.host = value;
        else if (key == QLatin1String("PGTEST_PORT"))
            cluster.port = value.toInt();
    }
    return cluster;
}

} // namespace bench
