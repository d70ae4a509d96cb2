#include "catalogue/files/FolderScan.h"

#include "catalogue/files/FileKinds.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace catalogue {

NameOrder::NameOrder() : plain_(collator_.locale().language() == QLocale::C)
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

NameOrder::Key NameOrder::key(const QString& name) const
{
    // The C locale's sort keys keep case, so there names are compared as they stand.
    if (plain_)
        return {name, std::nullopt};
    return {name, collator_.sortKey(name)};
}

bool NameOrder::less(const Key& a, const Key& b) const
{
    int c = a.collated && b.collated ? a.collated->compare(*b.collated)
                                     : QString::compare(a.name, b.name, Qt::CaseInsensitive);
    if (c == 0)
        c = QString::compare(a.name, b.name, Qt::CaseSensitive);
    return c < 0;
}

namespace {

struct Read {
    NameOrder::Key key;
    SelectEntry entry;
};

// The keys of one kind of entry read so far, in order, and those read since the last piece.
class Column {
public:
    explicit Column(const NameOrder& order) : order_(order) {}
    void add(Read&& r) { fresh_.push_back(std::move(r)); }
    size_t freshCount() const { return fresh_.size(); }
    size_t size() const { return keys_.size(); }

    // Merges the fresh entries in; appends them to piece with their place plus offset.
    void mergeInto(ListedPiece& piece, int offset)
    {
        std::stable_sort(fresh_.begin(), fresh_.end(), [this](const Read& a, const Read& b) {
            return order_.less(a.key, b.key);
        });
        std::vector<NameOrder::Key> merged;
        merged.reserve(keys_.size() + fresh_.size());
        size_t i = 0;
        for (Read& r : fresh_) {
            while (i < keys_.size() && !order_.less(r.key, keys_[i]))
                merged.push_back(std::move(keys_[i++]));
            piece.rows.push_back(int(merged.size()) + offset);
            piece.entries.push_back(std::move(r.entry));
            merged.push_back(std::move(r.key));
        }
        while (i < keys_.size())
            merged.push_back(std::move(keys_[i++]));
        keys_.swap(merged);
        fresh_.clear();
    }

private:
    const NameOrder& order_;
    std::vector<NameOrder::Key> keys_;
    std::vector<Read> fresh_;
};

// Both kinds of entry: sub-folders take the first rows, files the rows after them.
class Reading {
public:
    explicit Reading(const NameOrder& order) : folders_(order), files_(order) {}
    Column& column(bool folder) { return folder ? folders_ : files_; }
    size_t freshCount() const { return folders_.freshCount() + files_.freshCount(); }
    ListedPiece take()
    {
        ListedPiece piece;
        piece.entries.reserve(freshCount());
        piece.rows.reserve(freshCount());
        folders_.mergeInto(piece, 0);
        files_.mergeInto(piece, int(folders_.size()));
        return piece;
    }

private:
    Column folders_, files_;
};

} // namespace

QString folderListingError(const QString& folder)
{
    const QFileInfo fi(folder);
    if (fi.isDir() && fi.isReadable())
        return {};
    return QStringLiteral("Cannot list the folder \"%1\".").arg(folder);
}

QString scanSelectFolder(const QString& folder, int filterIndex, const QString& bmpPath,
                         const std::function<bool()>& cancelled,
                         const std::function<void(ListedPiece&&)>& deliver, ScanPacing pacing)
{
    QString error = folderListingError(folder);
    if (!error.isEmpty())
        return error;
    const QString base = QDir(folder).absolutePath();
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const NameOrder order;
    Reading reading(order);
    QElapsedTimer sincePiece;
    sincePiece.start();
    // Links that point nowhere are system entries; pipes, sockets and devices are left out below.
    QDirIterator it(base, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (cancelled())
            return {};
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString name = fi.fileName();
        const QString path = prefix + name;
        if (path.size() > kMaxTilePath)
            continue;
        if (fi.isDir()) {
            if (path == QLatin1String("/Documents and Settings"))
                continue;
            reading.column(true).add(
                {order.key(name), {path, name, bmpPath + folderIconName(name), QString(), true}});
        } else {
            const bool broken = fi.isSymLink() && !fi.exists();
            if ((!fi.isFile() && !broken) || !fileMatchesFilter(path, filterIndex))
                continue;
            reading.column(false).add(
                {order.key(name), {path, name, QString(), upperExtension(path), false, broken}});
        }
        const size_t fresh = reading.freshCount();
        if (fresh >= size_t(pacing.maxPiece) ||
            (fresh >= size_t(pacing.minPiece) && sincePiece.elapsed() >= pacing.intervalMs)) {
            deliver(reading.take());
            sincePiece.restart();
        }
    }
    if (reading.freshCount() > 0 && !cancelled())
        deliver(reading.take());
    return {};
}

void insertPiece(std::vector<SelectEntry>& list, ListedPiece&& piece)
{
    std::vector<SelectEntry> out;
    out.reserve(list.size() + piece.entries.size());
    size_t i = 0;
    for (size_t j = 0; j < piece.entries.size(); ++j) {
        while (out.size() < size_t(piece.rows[j]) && i < list.size())
            out.push_back(std::move(list[i++]));
        out.push_back(std::move(piece.entries[j]));
    }
    while (i < list.size())
        out.push_back(std::move(list[i++]));
    list.swap(out);
}

} // namespace catalogue
