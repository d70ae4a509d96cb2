// The batch list's copy run. Each source is opened once: the header is checked on that open file
// (on every core, a chunk ahead of the copies) and the same descriptor is copied from. The
// destination folder is opened and listed once per run, so a file costs no path lookups of the
// folder beyond its own temporary file and the rename.

#include "sharing/distribute/BatchFiles.h"

#include "platform/os/Error.h"
#include "platform/os/FileCopy.h"
#include "platform/os/TaskGroup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sharing::distribute {

namespace {

QString errnoText(int e = errno)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Enough for the header of nearly every picture; a larger header is read from the file.
constexpr qint64 kHeadBytes = 16 * 1024;

// The header check on an open regular file of size bytes; empty when it is a picture.
QString headerError(int fd, qint64 size)
{
    QByteArray head(int(std::min(size, kHeadBytes)), Qt::Uninitialized);
    const ssize_t n = ::pread(fd, head.data(), size_t(head.size()), 0);
    if (n < 0)
        return errnoText();
    head.truncate(qsizetype(n));
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return QStringLiteral("not a picture");
    QSize found = reader.size();
    if ((!found.isValid() || found.isEmpty()) && size > n) {
        QFile file; // the whole file, for a header beyond the first bytes
        if (::lseek(fd, 0, SEEK_SET) == 0 &&
            file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            QImageReader whole(&file, format);
            found = whole.size();
        }
    }
    if (!found.isValid() || found.isEmpty())
        return QStringLiteral("not a readable %1 picture").arg(QString::fromLatin1(format));
    return {};
}

// A source of the run: opened (not following into anything but a regular file) and checked.
struct Source {
    QString path;
    int fd = -1;
    struct stat st {};
    QString error;
};

void openSource(Source& s)
{
    // Non-blocking, so a pipe named like a picture cannot stall the run.
    s.fd =
        ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (s.fd < 0) {
        s.error = errno == ENOENT || errno == ENOTDIR ? QStringLiteral("not a file") : errnoText();
        return;
    }
    if (::fstat(s.fd, &s.st) != 0)
        s.error = errnoText();
    else if (!S_ISREG(s.st.st_mode))
        s.error = QStringLiteral("not a file");
    else
        s.error = headerError(s.fd, s.st.st_size);
    if (!s.error.isEmpty()) {
        ::close(s.fd);
        s.fd = -1;
    }
}

void closeSource(Source& s)
{
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
}

// The destination folder, opened once, and what its entries were when the run began.
class Destination {
public:
    explicit Destination(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        fd_ = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 || ::fstat(fd_, &st_) != 0) {
            error_ = errnoText();
            return;
        }
        if (DIR* dir = ::fdopendir(::dup(fd_))) {
            while (const dirent* e = ::readdir(dir))
                entries_.insert(QByteArray(e->d_name), Entry{e->d_ino, e->d_type});
            ::closedir(dir);
        }
    }
    ~Destination()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    const QString& error() const { return error_; }

    // Why source must not be copied to name here; empty when it may (replacing a file).
    QString refusal(const QByteArray& name, const struct stat& source) const
    {
        const auto it = entries_.constFind(name);
        if (it == entries_.cend())
            return {};
        ino_t ino = it->ino;
        dev_t dev = st_.st_dev;
        bool folder = it->type == DT_DIR;
        if (it->type == DT_LNK || it->type == DT_UNKNOWN) { // where it leads decides
            struct stat st {};
            if (::fstatat(fd_, name.constData(), &st, 0) != 0)
                return {};
            ino = st.st_ino;
            dev = st.st_dev;
            folder = S_ISDIR(st.st_mode);
        }
        if (folder)
            return QStringLiteral("a folder of that name is in the way");
        if (dev == source.st_dev && ino == source.st_ino)
            return QStringLiteral("it is already in that folder");
        return {};
    }

    // The bytes of source into a new temporary file here (in the kernel where it can), then
    // renamed to name: a reader never sees half a file under that name.
    QString copy(const Source& source, const QByteArray& name) const
    {
        const QByteArray temp = '.' + name + tempSuffix_;
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
        const mode_t mode = source.st.st_mode & 0777;
        int out = ::openat(fd_, temp.constData(), flags, mode);
        if (out < 0 && errno == EEXIST) { // left by a run that was killed
            ::unlinkat(fd_, temp.constData(), 0);
            out = ::openat(fd_, temp.constData(), flags, mode);
        }
        if (out < 0)
            return errnoText();
        QString error = platform::os::copyDescriptorBytes(source.fd, out, source.st.st_size);
        if (::close(out) != 0 && error.isEmpty())
            error = errnoText();
        if (error.isEmpty() && ::renameat(fd_, temp.constData(), fd_, name.constData()) != 0)
            error = errnoText();
        if (!error.isEmpty())
            ::unlinkat(fd_, temp.constData(), 0);
        return error;
    }

private:
    struct Entry {
        ino_t ino;
        unsigned char type;
    };
    int fd_ = -1;
    struct stat st_ {};
    QString error_;
    QHash<QByteArray, Entry> entries_;
    const QByteArray tempSuffix_ = '.' + QByteArray::number(::getpid()) + ".tmp";
};

// Sources opened and checked a chunk at a time on the pool, the next chunk while the copies of
// this one run; every descriptor is closed however the run ends.
class SourceChunks {
public:
    explicit SourceChunks(const QStringList& paths) : paths_(paths) { start(0); }
    ~SourceChunks()
    {
        try {
            pending_.wait();
        } catch (...) {
            // Opening a source reports its failure in the source; nothing else is thrown.
        }
        for (auto* chunk : {&now_, &next_})
            for (Source& s : *chunk)
                closeSource(s);
    }
    SourceChunks(const SourceChunks&) = delete;
    SourceChunks& operator=(const SourceChunks&) = delete;

    // Source i, opened and checked; i runs from 0 up, one at a time.
    Source& at(int i)
    {
        if (i >= nowFrom_ + int(now_.size())) {
            pending_.wait();
            for (Source& s : now_)
                closeSource(s);
            std::swap(now_, next_);
            nowFrom_ = nextFrom_;
            start(nowFrom_ + int(now_.size()));
        }
        return now_[size_t(i - nowFrom_)];
    }

private:
    static constexpr int kChunk = 64;

    void start(int from)
    {
        next_.clear();
        nextFrom_ = from;
        for (int i = from; i < std::min(from + kChunk, int(paths_.size())); ++i)
            next_.push_back(Source{paths_[i], -1, {}, {}});
        for (Source& s : next_)
            pending_.start([&s] { openSource(s); });
    }

    const QStringList& paths_;
    std::vector<Source> now_, next_;
    int nowFrom_ = 0, nextFrom_ = 0;
    platform::os::TaskGroup pending_;
};

} // namespace

QString pictureHeaderError(const QString& path)
{
    Source s{path, -1, {}, {}};
    openSource(s);
    closeSource(s);
    return s.error;
}

QString copyDestination(const QString& boxText)
{
    const QString folder = boxText.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw platform::Error(
            QStringLiteral("The files can only be copied into an existing folder: \"%1\" is not "
                           "one. Type a folder into the box or double-click it to choose one.")
                .arg(folder)
                .toStdString());
    return QDir::cleanPath(folder);
}

CopyResult copyPictures(const QStringList& paths, const QString& folder,
                        const std::function<void(int)>& before)
{
    CopyResult r;
    const Destination into(folder);
    QSet<QByteArray> written;
    SourceChunks sources(paths);
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        if (before)
            before(i);
        Source& source = sources.at(i);
        const auto skip = [&](const QString& why) {
            r.skipped << path + QStringLiteral(": ") + why;
            closeSource(source);
        };
        if (!into.error().isEmpty()) {
            skip(into.error());
            continue;
        }
        if (!source.error.isEmpty()) {
            skip(source.error);
            continue;
        }
        const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
        if (written.contains(name)) {
            skip(QStringLiteral("a file of this name was already copied in this run"));
            continue;
        }
        if (const QString why = into.refusal(name, source.st); !why.isEmpty()) {
            skip(why);
            continue;
        }
        const QString error = into.copy(source, name);
        closeSource(source);
        if (!error.isEmpty()) {
            r.skipped << path + QStringLiteral(": ") + error;
            continue;
        }
        written.insert(name);
        ++r.copied;
    }
    return r;
}

} // namespace sharing::distribute
