#include "catalogue/files/FolderScan.h"

#include "catalogue/files/FileKinds.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string_view>

namespace catalogue {

NameOrder::NameOrder() : plain_(collator_.locale().language() == QLocale::C)
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

namespace {

// The name in lower case when it is all ASCII (the common case, compared much faster so),
// else a null text.
QByteArray asciiLower(const QString& name)
{
    QByteArray out(name.size(), Qt::Uninitialized);
    char* o = out.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return {};
        *o++ = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
    }
    return out;
}

} // namespace

NameOrder::Key NameOrder::key(const QString& name) const
{
    // The C locale's sort keys keep case, so there names are compared as they stand.
    if (plain_) {
        Key k{name, asciiLower(name), 0, nullptr};
        for (qsizetype i = 0; i < 8; ++i)
            k.head = k.head << 8 | (i < k.folded.size() ? quint8(k.folded[i]) : 0u);
        return k;
    }
    return {name, QByteArray(), 0,
            std::make_shared<const QCollatorSortKey>(collator_.sortKey(name))};
}

bool NameOrder::less(const Key& a, const Key& b) const
{
    int c = 0;
    if (a.collated && b.collated)
        c = a.collated->compare(*b.collated);
    else if (!a.folded.isNull() && !b.folded.isNull() && a.head != b.head)
        return a.head < b.head;
    else if (!a.folded.isNull() && !b.folded.isNull())
        c = std::string_view(a.folded.constData(), size_t(a.folded.size()))
                .compare(std::string_view(b.folded.constData(), size_t(b.folded.size())));
    else
        c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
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
        // Sorted by index, as an entry is large to move about; each finds its place among the
        // keys there by halving, and the keys before it move over in one go.
        std::vector<unsigned> sorted(fresh_.size());
        std::iota(sorted.begin(), sorted.end(), 0u);
        std::sort(sorted.begin(), sorted.end(), [this](unsigned a, unsigned b) {
            return order_.less(fresh_[a].key, fresh_[b].key);
        });
        const auto keyLess = [this](const NameOrder::Key& a, const NameOrder::Key& b) {
            return order_.less(a, b);
        };
        std::vector<NameOrder::Key> merged;
        merged.reserve(keys_.size() + fresh_.size());
        auto from = keys_.begin();
        for (const unsigned k : sorted) {
            Read& r = fresh_[k];
            const auto upTo = std::upper_bound(from, keys_.end(), r.key, keyLess);
            std::move(from, upTo, std::back_inserter(merged));
            from = upTo;
            piece.rows.push_back(int(merged.size()) + offset);
            piece.entries.push_back(std::move(r.entry));
            merged.push_back(std::move(r.key));
        }
        std::move(from, keys_.end(), std::back_inserter(merged));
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

// What a file's extension makes of it, worked out once for each extension of a folder.
class Extensions {
public:
    explicit Extensions(int filterIndex) : filter_(filterIndex) {}
    struct Info {
        QString badge; // upper-case extension with its dot
        bool passes = false;
    };
    const Info& of(const QString& name, const QString& path)
    {
        const QString ext = pathExtension(name);
        auto it = known_.find(ext);
        if (it == known_.end())
            it = known_.insert(ext, {upperExtension(path), fileMatchesFilter(path, filter_)});
        return *it;
    }

private:
    const int filter_;
    QHash<QString, Info> known_;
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
    Extensions extensions(filterIndex);
    size_t delivered = 0;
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
            if (!fi.isFile() && !broken)
                continue;
            const Extensions::Info& ext = extensions.of(name, path);
            if (!ext.passes)
                continue;
            reading.column(false).add(
                {order.key(name), {path, name, QString(), ext.badge, false, broken}});
        }
        const size_t fresh = reading.freshCount();
        const qint64 waited = sincePiece.elapsed();
        const bool due =
            delivered == 0
                ? fresh >= size_t(pacing.minPiece) && waited >= pacing.firstMs
                : fresh >= delivered || (fresh * 4 >= delivered && waited >= pacing.intervalMs);
        if (due) {
            delivered += fresh;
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
