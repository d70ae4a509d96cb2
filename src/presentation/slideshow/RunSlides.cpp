/*
 * Turns a show's table rows into the slide and sound lists that RunnerCore steps through, and
 * fetches one slide's picture on request. The open functions leave the table open, sorted and
 * filtered, because slidePicture later reads stored pictures from that same slide table by row ID.
 * Pictures are thus decoded one at a time, not when the lists are built.
 */
#include "presentation/slideshow/RunSlides.h"

#include "catalogue/tables/ShowTables.h"
#include "platform/image/ImageFile.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace presentation::slideshow {

namespace {
Q_LOGGING_CATEGORY(lcRun, "qm.presentation.slideshow.run")

bool openFiltered(platform::TClientDataSet& table, const QString& file, const QString& show,
                  const char* index)
{
    table.SetFileName(file);
    // Returning before Open leaves the table as it was, and slidePicture checks Active for that
    // case.
    if (!QFileInfo(file).isFile())
        return false;
    table.Open();
    table.SetIndexFieldNames(QString::fromLatin1(index));
    table.SetFiltered(true);
    table.SetFilter(catalogue::showFilter(show));
    return true;
}
} // namespace

RunSlides openRunSlides(platform::TClientDataSet& table, const QString& file, const QString& show,
                        bool useImagePaths)
{
    RunSlides run;
    if (!openFiltered(table, file, show, catalogue::kSlideIndex))
        return run;
    for (table.First(); !table.Eof(); table.Next()) {
        const QString path = table.FieldByName(QStringLiteral("Path")).AsString();
        const bool stored = !table.FieldByName(QStringLiteral("Image")).IsNull();
        // With useImagePaths off, a row without a stored image is left out even if its file
        // exists, since slidePicture would not look at that file.
        if (!stored && !(useImagePaths && QFileInfo(path).isFile())) {
            qCWarning(lcRun) << "Slide without a picture left out:" << path;
            continue;
        }
        run.slides.push_back({path, table.FieldByName(QStringLiteral("TranTime")).AsString(),
                              table.FieldByName(QStringLiteral("TranEffect")).AsString()});
        // Pushed together with the slide, so ids[i] belongs to slides[i]; a row left out adds to
        // neither.
        run.ids.push_back(table.FieldByName(QStringLiteral("ID")).AsInteger());
    }
    return run;
}

QStringList openRunSounds(platform::TClientDataSet& table, const QString& file, const QString& show)
{
    QStringList sounds;
    if (!openFiltered(table, file, show, catalogue::kSoundIndex))
        return sounds;
    for (table.First(); !table.Eof(); table.Next())
        sounds << table.FieldByName(QStringLiteral("Path")).AsString().trimmed();
    return sounds;
}

QImage slidePicture(platform::TClientDataSet& table, const QString& path, int id,
                    bool useImagePaths, QSize fileBox, QSize storedBox)
{
    // A file that is there but can't be decoded is logged and falls through to the stored copy, so
    // a damaged file need not cost the slide its picture.
    if (useImagePaths && QFileInfo(path).isFile()) {
        platform::image::ImageResult r = platform::image::decodeFileScaled(path, fileBox);
        if (r.ok())
            return std::move(r.image);
        qCWarning(lcRun) << "Slide file not read:" << path << r.error;
    }
    if (!table.Active())
        return {};
    const QByteArray stored = table.PeekPicture(QStringLiteral("ID"), id, QStringLiteral("Image"));
    if (stored.isEmpty())
        return {};
    platform::image::ImageResult r = platform::image::decodeBytes(stored, storedBox);
    if (!r.ok())
        qCWarning(lcRun) << "Stored picture not read:" << path << r.error;
    return std::move(r.image);
}

// Only window-sized pictures are kept, whatever the slides' size.
QImage runSlidePicture(platform::TClientDataSet& table, const ShowSlide& slide, int id,
                       bool useImagePaths, QSize box, Qt::AspectRatioMode mode)
{
    // The box serves both sources, so the decoder already brings the picture down near its final
    // size.
    QImage picture = slidePicture(table, slide.path, id, useImagePaths, box, box);
    if (picture.isNull() || box.isEmpty())
        return picture;
    // Resampling is skipped when the size is already right. In an 800 x 600 box with
    // KeepAspectRatio, an 800 x 400 picture stays as it is, while a 400 x 200 one is enlarged to
    // 800 x 400.
    if (picture.size().scaled(box, mode) != picture.size())
        picture = picture.scaled(box, mode, Qt::SmoothTransformation);
    return picture;
}

} // namespace presentation::slideshow
