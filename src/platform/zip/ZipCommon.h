#pragma once

// What the writer and the reader share: libzip's error texts as ours.

#include "platform/zip/Zip.h"

#include <zip.h>

namespace platform::zip::detail {

// The text of a libzip error code (with errno where libzip gives one).
QString errorText(int code);
[[noreturn]] void fail(const QString& archive, const QString& what);

} // namespace platform::zip::detail
