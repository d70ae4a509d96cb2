/*
 * Reads a directory entry by entry and delivers its tiles in sorted pieces while reading goes on,
 * so a large folder can appear step by step. Reading filters the names and stores the accepted
 * ones under ids, its two columns keep folders and files in order, and Pacing decides when a piece
 * is due. A piece carries the row of each new entry in the list as it stands after that piece.
 * Receivers therefore have to apply the pieces in the order of delivery, as insertPiece does.
 */
#include "catalogue/files/FolderScan.h"

#include "catalogue/files/FileKinds.h"
#include "catalogue/files/NameKeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace catalogue {

QString ListedRecords::name(size_t i) const
{
    // All names lie in one string and ends holds where each stops: for "ab" and "cde" the ends are
    // 2 and 5, so name 1 is the 3 characters from 2.
    const quint32 start = i == 0 ? 0 : ends[i - 1];
    return names.mid(start, ends[i] - start);
}

SelectEntry ListedRecords::entry(size_t i) const
{
    SelectEntry e;
    e.caption = name(i);
    e.path = prefix + e.caption;
    e.folder = kinds[i] & kFolder;
    e.brokenLink = kinds[i] & kBrokenLink;
    (e.folder ? e.icon : e.badge) = (e.folder ? icons : badges).at(extras[i]);
    return e;
}

namespace {

// The ids of one kind of entry read so far, in order, and those read since the last piece.
class Column {
public:
    // Keeps a reference, so the keys must outlive the column.
    explicit Column(const NameKeys& keys) : keys_(keys) {}
    void add(quint32 id) { fresh_.push_back(id); }
    size_t freshCount() const { return fresh_.size(); }
    size_t size() const { return sorted_.size(); }

    // Merges the fresh ids in; returns them in order with their rows plus offset.
    void mergeInto(std::vector<quint32>& ids, std::vector<int>& rows, int offset)
    {
        // Ids are numbered in reading order and say nothing about sorting; the order comes from
        // the names behind them.
        const auto less = [this](quint32 a, quint32 b) { return keys_.less(a, b); };
        std::sort(fresh_.begin(), fresh_.end(), less);
        std::vector<quint32> merged;
        merged.reserve(sorted_.size() + fresh_.size());
        size_t i = 0;
        for (const quint32 id : fresh_) {
            // After the names equal to it that are already in.
            while (i < sorted_.size() && !less(id, sorted_[i]))
                merged.push_back(sorted_[i++]);
            // The length of merged so far is the final row, because whatever is added later comes
            // behind it. With a, c, e present and b, d fresh, the rows are 1 and 3 before the
            // offset.
            rows.push_back(int(merged.size()) + offset);
            ids.push_back(id);
            merged.push_back(id);
        }
        merged.insert(merged.end(), sorted_.begin() + qsizetype(i), sorted_.end());
        // From here size() counts the new ids too, which take() relies on when it computes the
        // offset of the files.
        sorted_.swap(merged);
        fresh_.clear();
    }

private:
    const NameKeys& keys_;
    std::vector<quint32> sorted_;
    std::vector<quint32> fresh_;
};

// What a file's extension makes of it, worked out once for each extension of a folder.
class Extensions {
public:
    explicit Extensions(int filterIndex) : filter_(filterIndex) {}
    struct Info {
        int badge = 0; // index in badges
        bool passes = false;
    };
    // The extension's bytes (from the last dot of the name, empty when none) and its name.
    const Info& of(std::string_view ext, const QString& name)
    {
        // Wraps the caller's bytes without copying them, which is enough for a lookup that ends
        // before they change.
        const QByteArray key = QByteArray::fromRawData(ext.data(), qsizetype(ext.size()));
        auto it = known_.find(key);
        if (it != known_.end())
            return *it;
        const QString badge = upperExtension(name);
        // ".jpg" and ".JPG" are separate keys but share one badge. Badges are only appended, so
        // indexes given out earlier stay valid.
        qsizetype at = badges.indexOf(badge);
        if (at < 0) {
            badges.append(badge);
            at = badges.size() - 1;
        }
        // The stored key is a real copy, since the caller's bytes lie in the directory buffer and
        // do not last. The returned reference is meant for use before the next call, because a
        // later insertion can move the entries.
        return *known_.insert(QByteArray(ext.data(), qsizetype(ext.size())),
                              {int(at), fileMatchesFilter(name, filter_)});
    }
    QStringList badges;

private:
    const int filter_;
    QHash<QByteArray, Info> known_;
};

// What an entry of the folder is: a folder, a file, a link that points nowhere, or nothing
// the tiles show (pipes, sockets, devices, an entry gone meanwhile).
enum class EntryType { Folder, File, Broken, Other };

EntryType entryType(int dirFd, const dirent& d)
{
    if (d.d_type == DT_DIR)
        return EntryType::Folder;
    if (d.d_type == DT_REG)
        return EntryType::File;
    if (d.d_type != DT_LNK && d.d_type != DT_UNKNOWN)
        return EntryType::Other;
    struct stat st {};
    // Follows links, so a link to a folder counts as a folder. The name is resolved against the
    // open directory, which spares building a full path.
    if (::fstatat(dirFd, d.d_name, &st, 0) == 0)
        return S_ISDIR(st.st_mode)   ? EntryType::Folder
               : S_ISREG(st.st_mode) ? EntryType::File
                                     : EntryType::Other;
    // The target could not be reached. An entry known to be a link is then broken; one of unknown
    // type is looked at again without following it, and an entry that has disappeared fails this
    // look too and gets no tile.
    const bool link =
        d.d_type == DT_LNK ||
        (::fstatat(dirFd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
    return link ? EntryType::Broken : EntryType::Other;
}

// Appends the name to text: ASCII names widened in place, others decoded.
void appendName(QString& text, std::string_view bytes, bool ascii, const QString& wide)
{
    if (!ascii) {
        text += wide;
        return;
    }
    const qsizetype at = text.size();
    // Grows the string once and fills the new part directly, so an ASCII name needs no temporary
    // string.
    text.resize(at + qsizetype(bytes.size()));
    QChar* out = text.data() + at;
    for (const char c : bytes)
        *out++ = QLatin1Char(c);
}

// The entries of one folder as they are read, handed out in pieces.
class Reading {
public:
    Reading(const QString& prefix, int filterIndex, const QString& bmpPath)
        : prefix_(prefix), bmpPath_(bmpPath), folders_(keys_), files_(keys_),
          extensions_(filterIndex)
    {
    }

    // Takes in the entry name of the given type; false when it gets no tile.
    bool add(std::string_view bytes, EntryType type)
    {
        if (bytes.empty() || bytes[0] == '.' || type == EntryType::Other)
            return false; // hidden entries, and the folder itself and its parent
        const bool ascii =
            std::none_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) >= 0x80; });
        const QString wide =
            ascii
                ? QString()
                : QFile::decodeName(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
        // The limit counts characters of the decoded name, not bytes. With the prefix "/home/" a
        // name of 248 characters reaches 254 and is kept, one of 249 is left out.
        const qsizetype length = ascii ? qsizetype(bytes.size()) : wide.size();
        if (prefix_.size() + length > kMaxTilePath)
            return false;
        quint32 extra = 0;
        if (type == EntryType::Folder) {
            // Applies to the root folder alone; the same name deeper down is listed.
            if (prefix_ == QLatin1String("/") && bytes == "Documents and Settings")
                return false;
            const QString name = ascii ? QString::fromLatin1(bytes.data(), length) : wide;
            extra = iconIndex(bmpPath_ + folderIconName(name));
        } else {
            const size_t dot = bytes.rfind('.');
            const std::string_view ext = dot == bytes.npos ? std::string_view() : bytes.substr(dot);
            // For ASCII names the extension by itself is enough, as ".jpg" is its own extension;
            // other names are passed whole and the extension is found in the decoded text.
            const QString extName =
                ascii ? QString::fromLatin1(ext.data(), qsizetype(ext.size())) : wide;
            const Extensions::Info& info = extensions_.of(ext, extName);
            if (!info.passes)
                return false;
            extra = quint32(info.badge);
        }
        // The id has to equal the entry's position in kinds_ and extras_, which take() reads by
        // id. All refusals therefore come before this line, and both vectors must grow by one
        // after it.
        const quint32 id = keys_.add(bytes, wide);
        kinds_.push_back(type == EntryType::Folder   ? ListedRecords::kFolder
                         : type == EntryType::Broken ? ListedRecords::kBrokenLink
                                                     : 0);
        extras_.push_back(extra);
        (type == EntryType::Folder ? folders_ : files_).add(id);
        return true;
    }

    size_t freshCount() const { return folders_.freshCount() + files_.freshCount(); }

    // Hands out what was added since the last call and counts it as delivered, so a second call
    // straight after would return no entries.
    ListedRecords take()
    {
        std::vector<quint32> ids;
        ListedRecords r;
        // The count has to be read before the merges, which empty the fresh lists.
        ids.reserve(freshCount());
        r.rows.reserve(freshCount());
        folders_.mergeInto(ids, r.rows, 0);
        // Folders must be merged first: file rows start after all folders known so far, those of
        // this piece included. With 3 folders, the first file is at row 3.
        files_.mergeInto(ids, r.rows, int(folders_.size()));
        r.prefix = prefix_;
        // Icons and badges go along in full, not just the new ones, because the indexes in extras
        // count from the start of the scan.
        r.icons = icons_;
        r.badges = extensions_.badges;
        // Adds up the lengths first so that the joined string is allocated once.
        qsizetype chars = 0;
        for (const quint32 id : ids)
            chars += keys_.ascii(id) ? qsizetype(keys_.bytes(id).size()) : keys_.text(id).size();
        r.names.reserve(chars);
        r.ends.reserve(ids.size());
        r.kinds.reserve(ids.size());
        r.extras.reserve(ids.size());
        for (const quint32 id : ids) {
            const bool ascii = keys_.ascii(id);
            appendName(r.names, keys_.bytes(id), ascii, ascii ? QString() : keys_.text(id));
            r.ends.push_back(quint32(r.names.size()));
            r.kinds.push_back(kinds_[id]);
            r.extras.push_back(extras_[id]);
        }
        return r;
    }

private:
    quint32 iconIndex(const QString& icon)
    {
        qsizetype at = icons_.indexOf(icon);
        if (at < 0) {
            icons_.append(icon);
            at = icons_.size() - 1;
        }
        return quint32(at);
    }

    const QString prefix_;
    const QString bmpPath_;
    // Both columns refer to this member, so a copied or moved Reading would have columns that
    // still point at the keys of the old one.
    NameKeys keys_;
    Column folders_, files_;
    Extensions extensions_;
    // Stays very short, as folderIconName knows five file names; a linear search is enough.
    QStringList icons_;
    std::vector<quint8> kinds_;   // by id
    std::vector<quint32> extras_; // by id
};

// Whether a piece is due: the counts first, the clock only then, and not for every entry.
class Pacing {
public:
    explicit Pacing(ScanPacing p) : p_(p) { since_.start(); }
    bool due(size_t fresh)
    {
        const bool first = delivered_ == 0;
        // Later pieces must hold at least a quarter of what was delivered before: after 1000
        // entries, 250. Each merge walks the whole list, so pieces of a fixed small size would
        // make large folders ever slower.
        if (first ? fresh < size_t(p_.minPiece) : fresh * 4 < delivered_)
            return false;
        // Enough entries for a first view go out at once, without waiting for the clock.
        if (first && fresh >= size_t(p_.firstCount))
            return true;
        const int wait = first ? p_.firstMs : p_.intervalMs;
        // A wait of zero or less means no waiting. Otherwise the clock is read on one in 32 of the
        // calls that get this far, so a piece can come slightly later than the interval.
        return wait <= 0 || ((++ticks_ & 31) == 0 && since_.elapsed() >= wait);
    }
    void handedOut(size_t fresh)
    {
        delivered_ += fresh;
        // Runs before the piece is delivered, so the time the receiver takes counts towards the
        // next interval.
        since_.restart();
    }

private:
    const ScanPacing p_;
    QElapsedTimer since_;
    size_t delivered_ = 0;
    unsigned ticks_ = 0;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

QString folderListingError(const QString& folder)
{
    // A missing folder, a plain file and a folder without read permission all give the same
    // message; empty text means it can be listed.
    const QFileInfo fi(folder);
    if (fi.isDir() && fi.isReadable())
        return {};
    return QStringLiteral("Cannot list the folder \"%1\".").arg(folder);
}

QString scanSelectRecords(const QString& folder, int filterIndex, const QString& bmpPath,
                          const std::function<bool()>& cancelled,
                          const std::function<void(ListedRecords&&)>& deliver, ScanPacing pacing)
{
    QString error = folderListingError(folder);
    if (!error.isEmpty())
        return error;
    const QString base = QDir(folder).absolutePath();
    // The root already ends with "/" and would otherwise give paths that begin with "//".
    Reading reading(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'), filterIndex,
                    bmpPath);
    Pacing pace(pacing);
    // The directory's entries as the system gives them: their type comes with the name, so
    // only links (and file systems that give no type) cost a look at the entry itself.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(base).constData()));
    if (!dir)
        return {};
    // The descriptor belongs to dir and is closed with it, so it must not be closed separately.
    const int fd = ::dirfd(dir.get());
    while (const dirent* d = ::readdir(dir.get())) {
        // Asked for each entry. Cancelling returns empty text like a finished scan, and pieces
        // already delivered are not withdrawn, so the caller has to remember that it cancelled.
        if (cancelled())
            return {};
        const std::string_view name(d->d_name);
        // Hidden names are dropped before entryType is called, which may have to ask the file
        // system about the entry.
        if (name.empty() || name[0] == '.' || !reading.add(name, entryType(fd, *d)))
            continue;
        const size_t fresh = reading.freshCount();
        if (pace.due(fresh)) {
            // Takes the count from before take(), which resets it.
            pace.handedOut(fresh);
            deliver(reading.take());
        }
    }
    // The remainder goes out whatever its size, since Pacing may have held it back. A folder
    // without any tiles delivers nothing.
    if (reading.freshCount() > 0 && !cancelled()) {
        ListedRecords r = reading.take();
        r.last = true;
        deliver(std::move(r));
    }
    return {};
}

QString scanSelectFolder(const QString& folder, int filterIndex, const QString& bmpPath,
                         const std::function<bool()>& cancelled,
                         const std::function<void(ListedPiece&&)>& deliver, ScanPacing pacing)
{
    // The lambda may hold deliver by reference because the scan calls it before returning, never
    // later.
    return scanSelectRecords(
        folder, filterIndex, bmpPath, cancelled,
        [&deliver](ListedRecords&& r) {
            ListedPiece piece;
            piece.entries.reserve(r.size());
            for (size_t i = 0; i < r.size(); ++i)
                piece.entries.push_back(r.entry(i));
            piece.rows = std::move(r.rows);
            deliver(std::move(piece));
        },
        pacing);
}

void insertPiece(std::vector<SelectEntry>& list, ListedPiece&& piece)
{
    std::vector<SelectEntry> out;
    out.reserve(list.size() + piece.entries.size());
    size_t i = 0;
    for (size_t j = 0; j < piece.entries.size(); ++j) {
        // Takes over old entries until the row of the new one is reached: with a, c, e in the list
        // and b, d for rows 1 and 3, the result is a, b, c, d, e. The rows have to ascend, which
        // holds because take() lists folders before files.
        while (out.size() < size_t(piece.rows[j]) && i < list.size())
            out.push_back(std::move(list[i++]));
        out.push_back(std::move(piece.entries[j]));
    }
    while (i < list.size())
        out.push_back(std::move(list[i++]));
    list.swap(out);
}

} // namespace catalogue
