/*
 * Builds a set of thumbnail pages in one pass and can pack the result into a zip. buildPages
 * empties the thumbnail folder, makes the thumbnails in parallel, then writes the pages one after
 * another while it collects the zip entries. The list index of a picture ties everything together:
 * names, success flags, thumbnail paths and page ranges all use it, so a failed picture keeps its
 * place with an empty name. zipPages runs afterwards on the entries collected, and reads the files
 * from disk, so they must still be there.
 */
#include "sharing/distribute/HtmlBuild.h"

#include "platform/image/ImageFile.h"
#include "platform/os/Error.h"
#include "platform/os/TaskGroup.h"
#include "platform/zip/Zip.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace sharing::distribute {

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw platform::Error(text.toStdString());
}

// A thumbnail is made again at every run, so it is written directly, without the sync a file
// the user would miss gets; formats Qt cannot write go through the image layer.
QString writeThumb(const QImage& image, const QString& path)
{
    // Qt lists its formats in lower case, so ".JPG" has to be lowered to be found.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        return platform::image::encodeFile(image, path).error;
    // The clearing of the folder leaves symbolic links in place; writing through one would
    // overwrite its target, so whatever has this name is removed first.
    QFile::remove(path);
    QImageWriter writer(path, format);
    if (!writer.write(image))
        return writer.errorString();
    return {};
}

} // namespace

QString prepareThumbFolder(const QString& pagesFolder)
{
    const QString thumbs = pagesFolder + QLatin1Char('/') + QLatin1String(kThumbFolder);
    const QFileInfo folder(pagesFolder);
    if (folder.exists() && !folder.isDir())
        fail(QStringLiteral("\"%1\" is a file, not a folder.").arg(pagesFolder));
    if (!folder.exists() && !QDir().mkdir(pagesFolder))
        fail(QStringLiteral("The folder \"%1\" cannot be made.").arg(pagesFolder));
    const QFileInfo t(thumbs);
    if (t.exists() && !t.isDir())
        fail(QStringLiteral("\"%1\" is a file, not a folder.").arg(thumbs));
    if (!t.exists() && !QDir().mkdir(thumbs))
        fail(QStringLiteral("The folder \"%1\" cannot be made.").arg(thumbs));
    // Without this, thumbnails of an earlier run with other pictures would stay behind. The
    // iterator does not go into subfolders.
    QDirIterator it(thumbs, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QFileInfo f = it.nextFileInfo();
        // QDir::System also lists pipes, sockets and devices, which isFile keeps from being
        // removed.
        if (f.isFile() && !f.isSymLink())
            QFile::remove(f.filePath()); // one that cannot go is replaced or left
    }
    return thumbs;
}

// An empty return means success; buildPages tests just that and drops the reason.
QString MakeHTMLThumb(const QString& picture, const QString& thumb, QSize box, bool keepAspect)
{
    // The work picture: each thumbnail has its own, so they are made on every core at once.
    // It is decoded straight at the thumbnail's size, never whole.
    auto Image10 = platform::image::decodeFileSized(
        picture, [&](QSize upright) { return thumbSize(box, upright, keepAspect); });
    if (!Image10.ok())
        return Image10.error;
    return writeThumb(Image10.image, thumb);
}

HtmlResult buildPages(const HtmlRun& run)
{
    const QFileInfo first(run.firstPage);
    const QString folder = first.absolutePath();
    // Only the last suffix is split off: "trip.may.html" gives the stem "trip.may" and ".html", so
    // page 2 of 3 is "trip.may2.html".
    const QString ext = first.suffix().isEmpty() ? QString() : QLatin1Char('.') + first.suffix();
    const QString stem = folder + QLatin1Char('/') + first.completeBaseName();
    const QString thumbFolder = prepareThumbFolder(folder);

    HtmlResult r;
    const QStringList names = distinctNames(run.pictures);
    const int total = int(run.pictures.size());
    // Chars rather than bools, because vector<bool> packs its flags into shared bytes and writes
    // from several threads would then clash. Each task touches its own element only.
    std::vector<char> made(static_cast<size_t>(total), 0);
    platform::os::TaskGroup::forEach(total, [&](int i) {
        const QString thumb = thumbFolder + QStringLiteral("/_") + names[i];
        made[size_t(i)] =
            MakeHTMLThumb(run.pictures[i], thumb, run.box, run.page.keepAspect).isEmpty();
    });
    std::vector<PagePicture> pictures;
    for (int i = 0; i < total; ++i) {
        const bool ok = made[size_t(i)] != 0;
        // Failed pictures are kept, not dropped, so that the ranges computed below still point at
        // the right entries.
        pictures.push_back({run.pictures[i], ok ? names[i] : QString()});
        r.thumbFiles << (ok ? thumbFolder + QStringLiteral("/_") + names[i] : QString());
        r.thumbs += ok ? 1 : 0;
    }

    const int perPage = run.perRow * run.perCol;
    r.pages = CalcHTMLPages(total, perPage);
    PageSettings settings = run.page;
    settings.perRow = run.perRow;
    settings.thumbFolderName = QLatin1String(kThumbFolder);
    for (int k = 1; k <= r.pages; ++k) {
        PageLinks links;
        links.page = k;
        links.pages = r.pages;
        // For 45 pictures at 20 to a page, page 1 covers 0 to 19 and page 3 covers 40 to 44. With
        // no pictures the one page gets 0 to -1, and the loops over it do nothing.
        links.first = (k - 1) * perPage;
        links.last = k == r.pages ? total - 1 : k * perPage - 1;
        const QString path = pagePath(stem, ext, k, r.pages);
        // The first page's Previous and the last page's Next lead to the page itself, so no link
        // points at a missing file.
        links.previous = pagePath(stem, ext, k <= 2 ? 1 : k - 1, r.pages);
        links.next = pagePath(stem, ext, k == r.pages ? k : k + 1, r.pages);
        WriteHTMLPage(path, settings, pictures, links);
        r.pageFiles << path;
        for (int j = links.first; j <= links.last; ++j) {
            if (pictures[size_t(j)].name.isEmpty())
                continue;
            r.zip.push_back(
                {r.thumbFiles[j], QLatin1String(kThumbFolder) + QStringLiteral("/_") + names[j]});
            // Pictures go to the top of the archive under their distinct names, which is where the
            // links of a page that is not local look for them.
            r.zip.push_back({run.pictures[j], names[j]});
        }
        r.zip.push_back({path, QFileInfo(path).fileName()});
    }
    return r;
}

void zipPages(const QString& zipPath, const std::vector<ZipEntry>& entries)
{
    platform::zip::ZipWriter zip(zipPath);
    for (const ZipEntry& e : entries) {
        // "Nelto_ThumbNails/_a.jpg" is split into the folder and "_a.jpg"; a name with no slash
        // goes to the top level.
        const qsizetype slash = e.name.indexOf(QLatin1Char('/'));
        if (slash < 0)
            zip.addFile(e.path, e.name);
        else
            zip.addFileInFolder(e.name.left(slash), e.path, e.name.mid(slash + 1));
    }
    zip.commit();
}

} // namespace sharing::distribute
