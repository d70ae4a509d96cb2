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
        if (!stored && !(useImagePaths && QFileInfo(path).isFile())) {
            qCWarning(lcRun) << "Slide without a picture left out:" << path;
            continue;
        }
        run.slides.push_back({path, table.FieldByName(QStringLiteral("TranTime")).AsString(),
                              table.FieldByName(QStringLiteral("TranEffect")).AsString()});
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

// Only window-sized pictures are kept, whatever the slides' size.
QImage runSlidePicture(platform::TClientDataSet& table, const ShowSlide& slide, int id,
                       bool useImagePaths, QSize box, Qt::AspectRatioMode mode)
{
    QImage picture;
    if (useImagePaths && QFileInfo(slide.path).isFile()) {
        platform::image::ImageResult r = platform::image::decodeFileScaled(slide.path, box);
        if (r.ok())
            picture = std::move(r.image);
        else
            qCWarning(lcRun) << "Slide file not read:" << slide.path << r.error;
    }
    if (picture.isNull() && table.Active() && table.Locate(QStringLiteral("ID"), id)) {
        platform::image::ImageResult r =
            platform::image::decodeBytes(table.FieldByName(QStringLiteral("Image")).AsBytes(), box);
        if (r.ok())
            picture = std::move(r.image);
        else
            qCWarning(lcRun) << "Stored picture not read:" << slide.path << r.error;
    }
    if (picture.isNull() || box.isEmpty())
        return picture;
    if (picture.size().scaled(box, mode) != picture.size())
        picture = picture.scaled(box, mode, Qt::SmoothTransformation);
    return picture;
}

} // namespace presentation::slideshow
