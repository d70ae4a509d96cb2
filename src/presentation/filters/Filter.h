#pragma once

// A named image filter: set its numbers and pictures by parameter name, then ask for
// "output", a new picture. The input picture is never changed.
//
// Pictures are filtered as Format_ARGB32_Premultiplied (Qt's fastest format to draw; blurs and
// warps mix colours weighted by coverage) and "output" is in that format. Opaque pictures come
// back exact where a filter leaves a pixel alone; Invert is exact on any premultiplied pixel.

#include "presentation/filters/FilterTypes.h"
#include "presentation/filters/Kernels.h"

#include <QImage>

#include <memory>

namespace presentation::filters {

class PicturePool;

// A filter's kind: its description and its drawing.
class TFilterClass {
public:
    TFilterClass(TFilterRec rec, QString category, Kernel kernel)
        : rec_(std::move(rec)), category_(std::move(category)), kernel_(kernel)
    {
    }
    // The parameters in their fixed order: numbers and points first, then the pictures.
    const TFilterRec& FilterAttr() const { return rec_; }
    const QString& category() const { return category_; }
    Kernel kernel() const { return kernel_; }

private:
    TFilterRec rec_;
    QString category_;
    Kernel kernel_;
};

class TFilter {
public:
    explicit TFilter(const TFilterClass& filterClass);
    ~TFilter();
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    const TFilterRec& FilterAttr() const { return class_.FilterAttr(); }

    // Sets a number parameter (name in any case), clamped to its range. Throws FilterError for
    // an unknown name, a parameter that is not a number, or NaN; the old value then stays.
    void SetFilterValuesAsFloat(const QString& name, double value);
    // Sets "Input" (the picture to filter) or, for transitions, "Target" (stretched to the
    // input's size when the sizes differ). Throws FilterError for any other name. The picture
    // is shared, not copied, and never written to.
    void SetFilterValuesAsBitmap(const QString& name, const QImage& picture);
    // "output": a new picture, the input filtered with the values set so far. Throws
    // FilterError when the input (or a transition's target) is missing, empty or too large,
    // when memory runs out or when the filter has no drawing; nothing is changed then.
    [[nodiscard]] QImage GetFilterValuesAsBitmap(const QString& name) const;

    // Threads the drawing may use; 0 (the default) means one per core. Same result for any.
    void setThreadCount(int threads) { threads_ = threads; }

private:
    int indexOf(const QString& name) const;
    void prepare() const;

    const TFilterClass& class_;
    std::vector<QVariant> values_;
    QImage input_;
    QImage target_;
    // The pictures in the kernels' format and size, made at the first drawing after they were
    // set: a transition draws dozens of frames of the same two pictures.
    mutable QImage readyInput_;
    mutable QImage readyTarget_;
    std::shared_ptr<PicturePool> pool_; // memory of the outputs
    int threads_ = 0;
};

} // namespace presentation::filters
