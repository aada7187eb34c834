#pragma once

#include <functional>
#include <utility>

// A read-only stand-in for a pointer member that moved to a page, for the
// window's code that still names the member: it reads the page's pointer
// every time it is used.
template <typename T>
class ForwardedPointer
{
public:
    explicit ForwardedPointer(std::function<T *()> read) : read(std::move(read)) {}
    ForwardedPointer(const ForwardedPointer &) = delete;
    ForwardedPointer &operator=(const ForwardedPointer &) = delete;
    operator T *() const { return read(); }
    T *operator->() const { return read(); }

private:
    std::function<T *()> read;
};
