#pragma once

// A shared library loaded on the first call into it, through trampolines that make_stubs.py
// writes at build time (cmake/QmLazyLink.cmake): the program starts without it and pays for it
// only when a feature that needs it is used.

#include <mutex>

namespace platform::lazy {

struct Library {
    const char* soname;
    const char* const* names; // the functions, in trampoline order
    unsigned count;
    std::once_flag loaded{};
    void* handle = nullptr;
};

// Loads library (once, from any thread), finds its function index, stores the address in
// table[index] for the next calls and returns it. A library or function that cannot be found
// ends the program with a message naming it: the build linked against it, so the system's
// installation is broken.
void* resolve(Library& library, unsigned index, void** table);

// Whether the library with soname is loaded in this process (for tests and the start bench).
bool isMapped(const char* soname);

} // namespace platform::lazy
