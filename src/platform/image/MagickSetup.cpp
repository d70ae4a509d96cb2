#include "platform/image/MagickSetup.h"

#include "platform/image/ImageFile.h"

#include <Magick++.h>

#include <QLoggingCategory>

#include <mutex>

namespace platform::image::magick {

namespace {

// The program's picture category, under the same name: this module has its own copy.
Q_LOGGING_CATEGORY(lcImage, "quillmere.image")

// The coders of readAllowed and writeAllowed (MagickSetup.h), and nothing else: no scripting
// coder (MVG, MSL, SVG), no file or network access through names (URL, TEXT, EPHEMERAL, "@"
// lists). DIB and MIFF are never chosen for a file: the WMF coder reads a metafile's bitmaps
// through DIB and hands them to its drawing as MIFF.
constexpr char kPolicy[] = R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="filter" rights="none" pattern="*"/>
  <policy domain="path" rights="none" pattern="@*"/>
  <policy domain="coder" rights="none" pattern="*"/>
  <policy domain="coder" rights="read" pattern="{JP2,J2K,PSD,WMF,HEIC,TGA,DIB}"/>
  <policy domain="coder" rights="read|write" pattern="MIFF"/>
  <policy domain="coder" rights="read|write" pattern="{JP2,J2K,PSD,TGA}"/>
  <policy domain="coder" rights="write" pattern="{GIF}"/>
</policymap>)";

void setLimits()
{
    using Magick::ResourceLimits;
    constexpr MagickCore::MagickSizeType mb = 1024 * 1024;
    constexpr MagickCore::MagickSizeType most = MagickCore::MagickSizeType(kAllocationLimitMB) * mb;
    // ImageMagick holds 8 bytes a pixel; beyond its memory it maps, then uses disk, then fails.
    ResourceLimits::memory(2 * most);
    ResourceLimits::map(2 * most);
    ResourceLimits::disk(4 * most);
    ResourceLimits::area(most / 4 * 2);
    ResourceLimits::width(kMostSide);
    ResourceLimits::height(kMostSide);
    ResourceLimits::listLength(16);
}

} // namespace

void ensureStarted()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
        // Refused when the system already has a policy file; the explicit checks below stand
        // either way.
        if (MagickCore::SetMagickSecurityPolicy(kPolicy, exception) == MagickCore::MagickFalse)
            qCDebug(lcImage) << "ImageMagick kept the system's coder policy";
        MagickCore::DestroyExceptionInfo(exception);
        setLimits();
    });
}

} // namespace platform::image::magick
