#pragma once

// What the ThreadSanitizer build's hand-off bridges share: the one marker
// every hand-off releases and acquires, and the library's own definition of
// a function a bridge stands in front of.

extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
}

void *tsan_handoff_marker();
// The next definition of that mangled name after the program's own; stops
// the program when there is none.
void *tsan_next_definition(const char *mangled);
