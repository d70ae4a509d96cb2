#pragma once

// GMime set up once per process, and owners of its objects.

#include <gmime/gmime.h>

#include <memory>

namespace platform::mail::detail {

void initGMime();

struct GUnref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

} // namespace platform::mail::detail
