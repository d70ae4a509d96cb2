#include "presentation/filters/Filter.h"

#include "platform/image/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace presentation::filters {

namespace {

constexpr qint64 kMostPictureBytes = qint64(platform::image::kAllocationLimitMB) * 1024 * 1024;
constexpr auto kFormat = QImage::Format_ARGB32_Premultiplied;

QString outOfMemory(const QString& filter, QSize size)
{
    return QStringLiteral("Not enough memory to apply the filter \"%1\" to a picture of %2 x %3 "
                          "pixels.")
        .arg(filter)
        .arg(size.width())
        .arg(size.height());
}

void checkPicture(const QString& filter, const QImage& picture, const char* role)
{
    if (picture.isNull())
        throw FilterError(QStringLiteral("The filter \"%1\" has no %2 picture.")
                              .arg(filter, QString::fromLatin1(role)));
    if (qint64(picture.width()) * picture.height() * 4 > kMostPictureBytes)
        throw FilterError(
            QStringLiteral("The picture is too large for the filter \"%1\" (%2 x %3 pixels; at "
                           "most %4 MB per picture).")
                .arg(filter)
                .arg(picture.width())
                .arg(picture.height())
                .arg(platform::image::kAllocationLimitMB));
}

// The kernel's threads are the first to touch a new picture's pages. For a large picture they are
// asked for as huge pages: a 24-megapixel result then faults 50 times instead of 24,000.
QImage newPicture(QSize size)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(0, size.height()));
    constexpr size_t kHugePage = size_t(2) << 20;
    if (bytes < 4 * kHugePage)
        return QImage(size, kFormat);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = std::aligned_alloc(kHugePage, rounded);
    if (!pixels)
        return QImage();
    madvise(pixels, rounded, MADV_HUGEPAGE); // only a hint: without it the pages are small
    return QImage(
        static_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, kFormat,
        [](void* p) { std::free(p); }, pixels);
}

QImage inFormat(const QImage& picture)
{
    return picture.format() == kFormat ? picture : picture.convertToFormat(kFormat);
}

// A transition's target is drawn at its input's size, stretched if the sizes differ.
QImage targetFor(const QImage& target, QSize size)
{
    const QImage converted = inFormat(target);
    return converted.size() == size
               ? converted
               : converted.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage draw(const TFilterClass& c, const QImage& input, const QImage& target,
            const std::vector<QVariant>& values, int threads)
{
    const QString& name = c.FilterAttr().Name;
    const QImage in = inFormat(input);
    const QImage incoming = target.isNull() ? QImage() : targetFor(target, input.size());
    QImage out = newPicture(input.size());
    if (in.isNull() || out.isNull() || incoming.isNull() != target.isNull())
        throw FilterError(outOfMemory(name, input.size()));
    c.kernel()(in, out, KernelValues(c.FilterAttr(), values, &incoming), RowRunner(threads));
    return out;
}

} // namespace

TFilter::TFilter(const TFilterClass& filterClass) : class_(filterClass)
{
    for (const TFilterValueRec& v : class_.FilterAttr().Values)
        values_.push_back(v.Default);
}

int TFilter::indexOf(const QString& name) const
{
    const auto& values = FilterAttr().Values;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    throw FilterError(
        QStringLiteral("The filter \"%1\" has no parameter \"%2\".").arg(FilterAttr().Name, name));
}

void TFilter::SetFilterValuesAsFloat(const QString& name, double value)
{
    const int i = indexOf(name);
    const TFilterValueRec& rec = FilterAttr().Values[i];
    if (rec.ValueType != TFilterValueType::Float)
        throw FilterError(QStringLiteral("The parameter \"%1\" of the filter \"%2\" is not a "
                                         "number.")
                              .arg(rec.Name, FilterAttr().Name));
    if (std::isnan(value))
        throw FilterError(QStringLiteral("The value of \"%1\" for the filter \"%2\" is not a "
                                         "number.")
                              .arg(rec.Name, FilterAttr().Name));
    values_[i] = std::clamp(value, rec.Min.toDouble(), rec.Max.toDouble());
}

void TFilter::SetFilterValuesAsBitmap(const QString& name, const QImage& picture)
{
    const int i = indexOf(name);
    const QString& which = FilterAttr().Values[i].Name;
    if (which == QLatin1String("Input"))
        input_ = picture;
    else if (which == QLatin1String("Target"))
        target_ = picture;
    else
        throw FilterError(QStringLiteral("The parameter \"%1\" of the filter \"%2\" is not a "
                                         "picture.")
                              .arg(which, FilterAttr().Name));
}

QImage TFilter::GetFilterValuesAsBitmap(const QString& name) const
{
    const QString& filter = FilterAttr().Name;
    if (name.compare(QLatin1String("output"), Qt::CaseInsensitive) != 0)
        throw FilterError(
            QStringLiteral("The filter \"%1\" has no picture \"%2\".").arg(filter, name));
    if (!class_.kernel())
        throw FilterError(
            QStringLiteral("The transition \"%1\" cannot be drawn in this version.").arg(filter));
    checkPicture(filter, input_, "input");
    const bool transition = class_.category() == QLatin1String("Transition");
    if (transition)
        checkPicture(filter, target_, "target");
    try {
        return draw(class_, input_, transition ? target_ : QImage(), values_, threads_);
    } catch (const std::bad_alloc&) {
        throw FilterError(outOfMemory(filter, input_.size()));
    }
}

const QVariant& KernelValues::value(QStringView name) const
{
    for (size_t i = 0; i < rec_.Values.size(); ++i)
        if (rec_.Values[i].Name == name)
            return values_[i];
    // A kernel asking for a parameter its filter lacks is a mistake in this library.
    throw FilterError(QStringLiteral("The filter \"%1\" has no parameter \"%2\".")
                          .arg(rec_.Name, name.toString()));
}

double KernelValues::number(QStringView name) const
{
    return value(name).toDouble();
}

QPointF KernelValues::point(QStringView name) const
{
    return value(name).toPointF();
}

} // namespace presentation::filters
