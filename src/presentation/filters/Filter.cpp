/*
 * Runs a named filter: values are collected by parameter name, checked, and handed with the
 * pictures to the kernel function of the filter's class. Setters only store; format conversion and
 * stretching wait for the first drawing and are kept until a picture is set again. Drawing takes
 * an output from the pool, wraps the stored values in a KernelValues and calls the kernel, which
 * reads them back by name. Values are matched to their descriptions by index alone, so both lists
 * must keep the same order. Running out of memory travels as std::bad_alloc and leaves as
 * FilterError.
 */
#include "presentation/filters/Filter.h"

#include "platform/image/ImageFile.h"
#include "presentation/filters/PicturePool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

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
    // Widened to 64 bits before multiplying: 40000 x 40000 pixels at 4 bytes is 6.4 billion, more
    // than an int holds.
    if (qint64(picture.width()) * picture.height() * 4 > kMostPictureBytes)
        throw FilterError(
            QStringLiteral("The picture is too large for the filter \"%1\" (%2 x %3 pixels; at "
                           "most %4 MB per picture).")
                .arg(filter)
                .arg(picture.width())
                .arg(picture.height())
                .arg(platform::image::kAllocationLimitMB));
}

// A picture already in the format is returned as a shared handle without copying pixels; a
// conversion that runs out of memory gives a null picture, which prepare() checks for.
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

void draw(const TFilterClass& c, const QImage& in, const QImage& incoming, QImage& out,
          const std::vector<QVariant>& values, int threads, PicturePool& pool)
{
    // KernelValues gets the address of the incoming picture, so that picture must live until the
    // kernel returns; the temporary passed for filters other than transitions does.
    c.kernel()(in, out, KernelValues(c.FilterAttr(), values, &incoming, &pool), RowRunner(threads));
}

} // namespace

// The class is held by reference and must outlive the filter.
TFilter::TFilter(const TFilterClass& filterClass)
    : class_(filterClass), pool_(PicturePool::create())
{
    for (const TFilterValueRec& v : class_.FilterAttr().Values)
        values_.push_back(v.Default);
}

TFilter::~TFilter()
{
    pool_->close();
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
    // std::clamp would let NaN through, since every comparison with it is false. Infinities need
    // no check: they end up at Min or Max, just as 1.5 becomes 1 in a range of 0 to 1.
    if (std::isnan(value))
        throw FilterError(QStringLiteral("The value of \"%1\" for the filter \"%2\" is not a "
                                         "number.")
                              .arg(rec.Name, FilterAttr().Name));
    values_[i] = std::clamp(value, rec.Min.toDouble(), rec.Max.toDouble());
}

void TFilter::SetFilterValuesAsBitmap(const QString& name, const QImage& picture)
{
    const int i = indexOf(name);
    // The declared spelling, not the caller's, so the exact comparisons below also work for
    // "input" or "INPUT".
    const QString& which = FilterAttr().Values[i].Name;
    if (which == QLatin1String("Input")) {
        input_ = picture;
        readyInput_ = readyTarget_ = QImage(); // the target follows the input's size
    } else if (which == QLatin1String("Target")) {
        target_ = picture;
        readyTarget_ = QImage();
    } else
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
        prepare();
        // The output has the input's size, which prepare() has also given the target, so a kernel
        // can use one set of coordinates for all three.
        QImage out = pool_->take(input_.size());
        if (out.isNull())
            throw std::bad_alloc();
        draw(class_, readyInput_, transition ? readyTarget_ : QImage(), out, values_, threads_,
             *pool_);
        return out;
    } catch (const std::bad_alloc&) {
        // Also reached when a kernel's own scratch picture cannot be allocated.
        throw FilterError(outOfMemory(filter, input_.size()));
    }
}

// Const, yet it fills the mutable ready pictures without a lock, so one filter must not draw on
// two threads at once.
void TFilter::prepare() const
{
    if (readyInput_.isNull())
        readyInput_ = inFormat(input_);
    const bool transition = class_.category() == QLatin1String("Transition");
    if (transition && readyTarget_.isNull())
        readyTarget_ = targetFor(target_, input_.size());
    if (readyInput_.isNull() || (transition && readyTarget_.isNull()))
        throw std::bad_alloc();
}

// Matches case exactly, unlike indexOf(): kernels must spell names as declared.
const QVariant& KernelValues::value(QStringView name) const
{
    for (size_t i = 0; i < rec_.Values.size(); ++i)
        if (rec_.Values[i].Name == name)
            return values_[i];
    // A kernel asking for a parameter its filter lacks is a mistake in this library.
    throw FilterError(QStringLiteral("The filter \"%1\" has no parameter \"%2\".")
                          .arg(rec_.Name, name.toString()));
}

QImage KernelValues::scratch(QSize size) const
{
    // The pixels of a new QImage are uninitialised, so a kernel must write a scratch picture
    // before reading it.
    QImage image = pool_ ? pool_->take(size) : QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::bad_alloc();
    return image;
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
