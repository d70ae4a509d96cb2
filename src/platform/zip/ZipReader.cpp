/*
 * Lists or unpacks a zip archive after holding it to a set of limits. Both public functions open
 * the archive and run checkEntries(), which refuses the whole archive at the first bad entry,
 * before anything is written. extractAll() then unpacks into a staging folder inside the
 * destination, counting real bytes because the announced sizes may be missing or false, and
 * renames the files into place as its last step. Failures leave through fail(), so the libzip
 * handles sit in small owners whose destructors close them while the exception passes.
 */
#include "platform/zip/Zip.h"
#include "platform/zip/ZipCommon.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BareName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace platform::zip {

using detail::fail;

namespace {

// Owns the libzip handle. zip_discard() closes it without writing anything. Pass it by reference:
// a copy would hold the same pointer and discard it a second time.
struct Archive {
    zip_t* za = nullptr;
    ~Archive()
    {
        if (za)
            zip_discard(za);
    }
};

struct Entry {
    zip_uint64_t index;
    QString name;
    // When it stays at -1, unpack() has just the limits to stop at.
    qint64 declared = -1; // the size the archive gives, when it gives one
};

// Fills the caller's Archive, so the handle has an owner from the moment it exists. ZIP_CHECKCONS
// makes libzip compare the archive's headers with each other and refuse one where they disagree.
void open(Archive& a, const QString& path)
{
    if (!QFileInfo(path).isFile())
        fail(path, QStringLiteral("not a file"));
    int error = 0;
    a.za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!a.za)
        fail(path, QStringLiteral("cannot be read: %1").arg(detail::errorText(error)));
}

// A plain file by the kind its maker recorded: links, folders and devices are refused.
bool plainFile(zip_t* za, zip_uint64_t i)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) != 0)
        return false;
    if (attributes & 0x10) // the DOS folder bit, set by every maker for folders
        return false;
    if (opsys == ZIP_OPSYS_UNIX) {
        // Unix makers keep the file mode in the upper 16 bits. 0x81A40000 gives 0x81A4, octal
        // 100644, whose kind is S_IFREG and passes; a symbolic link's 0xA1FF0000 gives S_IFLNK and
        // is refused. A kind of 0 means that no file type was recorded, which is accepted.
        const zip_uint32_t kind = (attributes >> 16) & S_IFMT;
        return kind == 0 || kind == S_IFREG;
    }
    return true;
}

// Reads directory data alone and unpacks nothing. The entries come back in archive order, each
// with the index that unpack() opens it by.
std::vector<Entry> checkEntries(const Archive& a, const QString& path, const ReadLimits& limits)
{
    const zip_int64_t count = zip_get_num_entries(a.za, 0);
    if (count < 0 || count > limits.maxEntries)
        fail(path,
             QStringLiteral("holds %1 entries, more than %2").arg(count).arg(limits.maxEntries));
    std::vector<Entry> entries;
    QSet<QString> seen;
    qint64 announced = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char* raw = zip_get_name(a.za, i, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(path, QStringLiteral("entry %1 has no readable name").arg(i + 1));
        const QString name = QString::fromUtf8(raw);
        // A zip name can be up to 65535 bytes long, so messages quote at most its first 300
        // characters.
        const QString shown = name.left(300);
        if (const QString fault = platform::os::nameFault(name); !fault.isEmpty())
            fail(path,
                 QStringLiteral("the entry \"%1\" cannot be a file name: %2").arg(shown, fault));
        if (limits.allowed && !limits.allowed(name))
            fail(path, QStringLiteral("the entry \"%1\" is not expected here").arg(shown));
        if (seen.contains(name))
            fail(path, QStringLiteral("the entry \"%1\" appears twice").arg(shown));
        seen.insert(name);
        if (!plainFile(a.za, i))
            fail(path, QStringLiteral("the entry \"%1\" is not a plain file").arg(shown));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a.za, i, 0, &st) != 0)
            fail(path, QStringLiteral("the entry \"%1\" cannot be read").arg(shown));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            fail(path, QStringLiteral("the entry \"%1\" is encrypted").arg(shown));
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
            st.comp_method != ZIP_CM_DEFLATE)
            fail(path,
                 QStringLiteral("the entry \"%1\" is compressed in an unknown way").arg(shown));
        if (st.valid & ZIP_STAT_SIZE) {
            // Compared as unsigned before the cast below, so a huge size cannot turn negative and
            // slip through.
            if (st.size > zip_uint64_t(limits.maxEntryBytes))
                fail(path, QStringLiteral("the entry \"%1\" is larger than %2 bytes")
                               .arg(shown)
                               .arg(limits.maxEntryBytes));
            // This cannot overflow with the default limits: the sum was at most 2 GiB before and
            // one entry adds at most 1 GiB, so it reaches 3 GiB at the most before the next test
            // refuses it.
            announced += qint64(st.size);
            if (announced > limits.maxTotalBytes)
                fail(path, QStringLiteral("the entries are larger than %1 bytes together")
                               .arg(limits.maxTotalBytes));
        }
        entries.push_back({i, name, (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : qint64(-1)});
    }
    return entries;
}

struct OpenEntry {
    zip_file_t* f = nullptr;
    ~OpenEntry()
    {
        if (f)
            zip_fclose(f);
    }
};

// Unpacks one entry into target (a new file), counting what really comes out.
void unpack(const Archive& a, const QString& path, const Entry& e, const QString& target,
            const ReadLimits& limits, qint64& total)
{
    // The caller's total runs on from entry to entry, while written below starts at 0 for this
    // one.
    OpenEntry in;
    in.f = zip_fopen_index(a.za, e.index, 0);
    if (!in.f)
        fail(path, QStringLiteral("the entry \"%1\" cannot be read: %2")
                       .arg(e.name, QString::fromLocal8Bit(zip_strerror(a.za))));
    QFile out(target);
    // NewOnly makes the open fail if the file already exists, so one entry cannot overwrite
    // another, for instance where the file system treats two names as the same.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(path, QStringLiteral("cannot unpack \"%1\": %2").arg(e.name, out.errorString()));
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    // With 10 bytes declared, the first request is for 11. An honest entry gives 10, the next
    // request is for 1 and returns 0, which ends the loop. An entry that gives 11 is refused.
    // Since written never passes declared without a failure, the request is at least 1 byte, so 0
    // means the end of the entry and not an empty request.
    for (;;) {
        // One byte past the declared size is enough to know the entry lies about it.
        const qint64 wanted = e.declared < 0
                                  ? buffer.size()
                                  : std::min<qint64>(buffer.size(), e.declared + 1 - written);
        const zip_int64_t n = zip_fread(in.f, buffer.data(), zip_uint64_t(wanted));
        if (n < 0)
            fail(path, QStringLiteral("the entry \"%1\" is damaged: %2")
                           .arg(e.name, QString::fromLocal8Bit(zip_file_strerror(in.f))));
        if (n == 0)
            break;
        // Both counters are tested before the write, so the bytes that break a limit never reach
        // the disk.
        written += n;
        total += n;
        if (e.declared >= 0 && written > e.declared)
            fail(path, QStringLiteral("the archive is damaged: the entry \"%1\" unpacks to more "
                                      "than the %2 bytes it declares")
                           .arg(e.name)
                           .arg(e.declared));
        if (written > limits.maxEntryBytes)
            fail(path, QStringLiteral("the entry \"%1\" unpacks to more than %2 bytes")
                           .arg(e.name)
                           .arg(limits.maxEntryBytes));
        if (total > limits.maxTotalBytes)
            fail(path, QStringLiteral("the entries unpack to more than %1 bytes together")
                           .arg(limits.maxTotalBytes));
        if (out.write(buffer.constData(), n) != n)
            fail(path, QStringLiteral("cannot unpack \"%1\": %2").arg(e.name, out.errorString()));
    }
    // QFile buffers its writes, so a full disk may show up only here; the close in its destructor
    // would report nothing.
    if (!out.flush())
        fail(path, QStringLiteral("cannot unpack \"%1\": %2").arg(e.name, out.errorString()));
}

} // namespace

QStringList checkedEntryNames(const QString& archive, const ReadLimits& limits)
{
    Archive a;
    open(a, archive);
    QStringList names;
    for (const Entry& e : checkEntries(a, archive, limits))
        names << e.name;
    return names;
}

QStringList extractAll(const QString& archive, const QString& folder, const ReadLimits& limits)
{
    Archive a;
    open(a, archive);
    const std::vector<Entry> entries = checkEntries(a, archive, limits);
    if (!QFileInfo(folder).isDir())
        fail(archive,
             QStringLiteral("the folder \"%1\" to unpack into does not exist").arg(folder));
    // Beside the folder's files, so putting them in place is a rename on one file system.
    std::optional<platform::os::TemporaryFolder> staging;
    // The optional lets the folder be made inside the try, to turn its error into a ZipError, and
    // still live until the function returns.
    try {
        staging.emplace(QDir(folder).filePath(QStringLiteral("unpack")));
    } catch (const platform::Error& e) {
        fail(archive, QStringLiteral("cannot unpack into \"%1\": %2")
                          .arg(folder, QString::fromUtf8(e.what())));
    }
    qint64 total = 0;
    QStringList names;
    for (const Entry& e : entries) {
        unpack(a, archive, e, staging->filePath(e.name), limits, total);
        names << e.name;
    }
    // Looked for in a pass of its own, so that a folder in the way stops the work before the first
    // rename. A link to a folder is let through, because rename() replaces the link itself.
    for (const QString& name : names) {
        const QFileInfo target(QDir(folder).filePath(name));
        if (target.isDir() && !target.isSymLink())
            fail(archive, QStringLiteral("cannot unpack \"%1\": a folder of that name is in "
                                         "the way")
                              .arg(name));
    }
    for (const QString& name : names) {
        const QByteArray from = QFile::encodeName(staging->filePath(name));
        const QByteArray to = QFile::encodeName(QDir(folder).filePath(name));
        if (std::rename(from.constData(), to.constData()) != 0)
            fail(archive, QStringLiteral("cannot put \"%1\" in place: %2")
                              .arg(name, QString::fromLocal8Bit(strerror(errno))));
    }
    return names;
}

} // namespace platform::zip
