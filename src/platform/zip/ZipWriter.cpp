/*
 * Builds a zip archive under a temporary name and renames it over the destination at commit. The
 * add methods check the name, make a libzip source and hand it to Impl::add(), which enters it in
 * the archive and in the list of names. libzip reads the sources when the archive is closed, so
 * source files must stay readable, and the kept buffers alive, until commit() has run. After a
 * successful commit the handle is null, which is how a second commit is recognised and why the
 * destructor then has nothing to discard.
 */
#include "platform/zip/Zip.h"
#include "platform/zip/ZipCommon.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BareName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <unistd.h>

namespace platform::zip {

namespace detail {

// For codes that stand for a system error libzip picks up errno in zip_error_init_with_code(), so
// call this before anything else can change errno.
QString errorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

void fail(const QString& archive, const QString& what)
{
    throw ZipError(QStringLiteral("Zip archive \"%1\": %2").arg(archive, what).toStdString());
}

} // namespace detail

using detail::fail;

bool isBareName(const QString& name)
{
    return platform::os::nameFault(name).isEmpty();
}

namespace {

// The names written come from this machine's files; readers hold them to the rules for names
// from outside.
bool localName(const QString& name)
{
    return platform::os::nameFault(name, false).isEmpty();
}

} // namespace

struct ZipWriter::Impl {
    QString destination;
    QString temporary; // libzip writes here (through its own "<temporary>.XXXXXX")
    zip_t* za = nullptr;
    QStringList names;
    // The sources point into these arrays without copying or freeing them, so an element has to
    // stay until the archive is closed or discarded.
    std::list<QByteArray> buffers; // libzip reads them at commit

    // Takes over source: libzip owns it once zip_file_add() succeeds, but after a failure it is
    // still ours to free.
    void add(const QString& entryName, zip_source_t* source)
    {
        const QByteArray utf8 = entryName.toUtf8();
        const zip_int64_t index = zip_file_add(za, utf8.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(destination, QStringLiteral("cannot add \"%1\": %2")
                                  .arg(entryName, QString::fromLocal8Bit(zip_strerror(za))));
        }
        if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0)
            fail(destination, QStringLiteral("cannot compress \"%1\": %2")
                                  .arg(entryName, QString::fromLocal8Bit(zip_strerror(za))));
        names << entryName;
    }

    // Compares whole entry names, so a file in a folder and a bare file of the same name do not
    // clash.
    void checkName(const QString& entryName) const
    {
        if (!localName(entryName))
            fail(destination,
                 QStringLiteral("\"%1\" is not a bare file name").arg(entryName.left(300)));
        if (names.contains(entryName))
            fail(destination, QStringLiteral("\"%1\" is added twice").arg(entryName));
    }
};

ZipWriter::ZipWriter(const QString& destination) : d(std::make_unique<Impl>())
{
    d->destination = destination;
    if (QFileInfo(destination).isDir())
        fail(destination, QStringLiteral("the path is a folder"));
    int error = 0;
    // A new file under the temporaries' name: the old file is only replaced at commit.
    d->temporary = platform::os::temporaryPathFor(destination);
    // ZIP_EXCL refuses a file that already exists under the temporary name. libzip creates no
    // archive file yet; that happens in zip_close().
    d->za = zip_open(QFile::encodeName(d->temporary).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!d->za)
        fail(destination, QStringLiteral("cannot be created: %1").arg(detail::errorText(error)));
}

// The discard runs before the members of d go, so the buffers outlive the sources that point to
// them.
ZipWriter::~ZipWriter()
{
    if (d->za)
        zip_discard(d->za);
}

void ZipWriter::addFile(const QString& sourcePath, const QString& entryName)
{
    const QString name = entryName.isEmpty() ? QFileInfo(sourcePath).fileName() : entryName;
    d->checkName(name);
    // Opened just to find an unreadable file now, with its name in the message, instead of at
    // commit. The 0 and -1 given to zip_source_file() below mean from the start to the end of the
    // file.
    QFile probe(sourcePath);
    if (!QFileInfo(sourcePath).isFile() || !probe.open(QIODevice::ReadOnly))
        fail(d->destination, QStringLiteral("cannot read \"%1\" to add it").arg(sourcePath));
    zip_source_t* source = zip_source_file(d->za, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!source)
        fail(d->destination, QStringLiteral("cannot read \"%1\" to add it: %2")
                                 .arg(sourcePath, QString::fromLocal8Bit(zip_strerror(d->za))));
    d->add(name, source);
}

void ZipWriter::addFileInFolder(const QString& folder, const QString& sourcePath,
                                const QString& entryName)
{
    // The two parts are checked apart, because the joined name, such as "pages/one.html", is not a
    // bare name and checkName() is meant for those.
    if (!localName(folder) || !localName(entryName))
        fail(d->destination, QStringLiteral("\"%1/%2\" is not a folder and a bare file name")
                                 .arg(folder.left(300), entryName.left(300)));
    const QString name = folder + QLatin1Char('/') + entryName;
    if (d->names.contains(name))
        fail(d->destination, QStringLiteral("\"%1\" is added twice").arg(name));
    if (!QFileInfo(sourcePath).isFile())
        fail(d->destination, QStringLiteral("cannot read \"%1\" to add it").arg(sourcePath));
    zip_source_t* source = zip_source_file(d->za, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!source)
        fail(d->destination, QStringLiteral("cannot read \"%1\" to add it: %2")
                                 .arg(sourcePath, QString::fromLocal8Bit(zip_strerror(d->za))));
    d->add(name, source);
}

void ZipWriter::addBytes(const QString& entryName, const QByteArray& bytes)
{
    d->checkName(entryName);
    // QByteArray shares its data, so no bytes are copied here, and a caller who changes the array
    // later gets a copy of their own.
    const QByteArray& kept = d->buffers.emplace_back(bytes);
    zip_source_t* source = zip_source_buffer(d->za, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source) {
        // No source was made, so nothing points to this buffer.
        d->buffers.pop_back();
        fail(d->destination, QString::fromLocal8Bit(zip_strerror(d->za)));
    }
    d->add(entryName, source);
}

const QStringList& ZipWriter::names() const
{
    return d->names;
}

void ZipWriter::commit()
{
    if (!d->za)
        fail(d->destination, QStringLiteral("already written"));
    if (d->names.isEmpty()) {
        // libzip removes an archive left without entries; an empty one is its end record alone.
        zip_discard(d->za);
        d->za = nullptr;
        // The end record is 22 bytes: a four-byte signature, then counts, sizes, offset and
        // comment length, which are all zero for an empty archive.
        QByteArray end(22, '\0');
        end[0] = 'P';
        end[1] = 'K';
        end[2] = 5;
        end[3] = 6;
        try {
            platform::os::writeFileAtomically(d->destination, end);
        } catch (const platform::Error& e) {
            fail(d->destination, QString::fromLocal8Bit(e.what()));
        }
        return;
    }
    // A failed zip_close() leaves the handle open, so za keeps it for the destructor to discard; a
    // successful one frees it, so za must be cleared.
    if (zip_close(d->za) != 0)
        fail(d->destination, QStringLiteral("cannot be written: %1")
                                 .arg(QString::fromLocal8Bit(zip_strerror(d->za))));
    d->za = nullptr;
    const QByteArray from = QFile::encodeName(d->temporary);
    if (::rename(from.constData(), QFile::encodeName(d->destination).constData()) != 0) {
        // Taken before unlink(), which may overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(from.constData());
        fail(d->destination, QStringLiteral("cannot be put in place: %1").arg(reason));
    }
}

} // namespace platform::zip
