#include "platform/lazy/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace platform::lazy {

namespace {

[[noreturn]] void fail(const char* what, const char* name, const char* detail)
{
    std::fprintf(stderr, "Quillmere cannot %s %s: %s\n", what, name, detail ? detail : "");
    std::abort();
}

} // namespace

void* resolve(Library& library, unsigned index, void** table)
{
    std::call_once(library.loaded, [&library] {
        library.handle = ::dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
        if (!library.handle)
            fail("load the library", library.soname, ::dlerror());
    });
    const char* name = library.names[index];
    void* address = ::dlsym(library.handle, name);
    if (!address)
        fail("find the function", name, ::dlerror());
    __atomic_store_n(&table[index], address, __ATOMIC_RELEASE);
    return address;
}

bool isMapped(const char* soname)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

} // namespace platform::lazy
