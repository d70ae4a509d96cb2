#include "platform/lazy/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace platform::lazy {

namespace {

[[noreturn]] void fail(const char* what, const char* name, const char* detail)
{
    std::fprintf(stderr, "Quillmere cannot %s %s: %s\n", what, name, detail ? detail : "");
    std::abort();
}

// Opens soname as the program's own dependencies are found. A plain dlopen searches the run
// path of its caller, and under the sanitizers that is their runtime, not the program: the
// program's search path (with its run path, where our modules are) is then tried in turn.
void* openLibrary(const char* soname, std::string* error)
{
    if (void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
        return handle;
    const char* reason = ::dlerror();
    *error = reason ? reason : "";
    void* self = ::dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size;
    if (!self || std::strchr(soname, '/') || ::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0)
        return nullptr;
    std::vector<char> buffer(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (::dlinfo(self, RTLD_DI_SERINFOSIZE, info) != 0 ||
        ::dlinfo(self, RTLD_DI_SERINFO, info) != 0)
        return nullptr;
    for (unsigned i = 0; i < info->dls_cnt; ++i) {
        const std::string path = std::string(info->dls_serpath[i].dls_name) + '/' + soname;
        if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    return nullptr;
}

} // namespace

void* resolve(Library& library, unsigned index, void** table)
{
    std::call_once(library.loaded, [&library] {
        std::string error;
        library.handle = openLibrary(library.soname, &error);
        if (!library.handle)
            fail("load the library", library.soname, error.c_str());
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
