// Libraries linked through the lazy-linking stubs (cmake/QmLazyLink.cmake) are not loaded
// before their first call, give the same results as the library called directly, and load
// once however many threads make that first call.

#include "platform/lazy/LazyLibrary.h"

#include <curl/curl.h>
#include <curl/mprintf.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Whether a file whose name starts with prefix is mapped into this process.
bool mapped(const QByteArray& prefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = "/" + prefix;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains(needle))
            return true;
    return false;
}

TEST(LazyLink, LibraryIsLoadedOnItsFirstCallOnly)
{
    ASSERT_FALSE(mapped("libzip.so"));
    zip_error_t error;
    zip_error_init_with_code(&error, ZIP_ER_NOZIP);
    EXPECT_TRUE(mapped("libzip.so"));
    EXPECT_EQ(zip_error_code_zip(&error), ZIP_ER_NOZIP);
    EXPECT_STREQ(zip_error_strerror(&error), "Not a zip archive");
    zip_error_fini(&error);
    EXPECT_STREQ(zip_libzip_version(), LIBZIP_VERSION);
}

// Variadic, with integers, strings and doubles past the argument registers: every register a
// call may pass arguments in reaches the library unchanged through the first call's loading.
TEST(LazyLink, FirstCallsFromManyThreadsAtOnceGetTheirArguments)
{
    ASSERT_FALSE(mapped("libcurl.so"));
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<std::string> got(kThreads), expected(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            char mine[200], theirs[200];
            std::snprintf(mine, sizeof mine, "%d %s %.3f %d %.1f %d %d %.2f %d %.4f", t, "x",
                          t * 0.5, t + 1, 2.5, t + 2, t + 3, t * 1.25, t + 4, 0.0625);
            --waiting;
            while (waiting.load() > 0) {
            }
            curl_msnprintf(theirs, sizeof theirs, "%d %s %.3f %d %.1f %d %d %.2f %d %.4f", t, "x",
                           t * 0.5, t + 1, 2.5, t + 2, t + 3, t * 1.25, t + 4, 0.0625);
            expected[t] = mine;
            got[t] = theirs;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(mapped("libcurl.so"));
}

TEST(LazyLinkDeathTest, MissingLibraryIsNamedBeforeTheProgramEnds)
{
    static const char* const names[] = {"qm_missing_function"};
    static platform::lazy::Library library{"libqm-missing.so.0", names, 1};
    void* table[1] = {nullptr};
    EXPECT_DEATH(platform::lazy::resolve(library, 0, table),
                 "Quillmere cannot load the library libqm-missing.so.0");
}

TEST(LazyLinkDeathTest, MissingFunctionIsNamedBeforeTheProgramEnds)
{
    static const char* const names[] = {"qm_missing_function"};
    static platform::lazy::Library library{"libz.so.1", names, 1};
    void* table[1] = {nullptr};
    EXPECT_DEATH(platform::lazy::resolve(library, 0, table),
                 "Quillmere cannot find the function qm_missing_function");
}

} // namespace
