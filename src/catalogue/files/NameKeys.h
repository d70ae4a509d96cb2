#pragma once

// The names of a folder being read, kept by number, and their order in the listing: the
// locale's collation, ignoring case (as the directory listing sorts by name); names equal in
// that order go by their characters. A name of printable ASCII is compared through a rank for
// each character, with no text or collation key made for it, where the locale orders such
// names character by character: in the C locale the ranks are the lower-case bytes; elsewhere
// they are read off the collator once, and not used where it takes two letters as one.

#include <QCollator>
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace catalogue {

class NameKeys {
public:
    NameKeys();
    // Keeps a name given as its UTF-8 bytes; wide is the name as text, needed only when the
    // name is not all ASCII (else it may be null). Returns the name's number.
    quint32 add(std::string_view utf8, const QString& wide);
    [[nodiscard]] bool less(quint32 a, quint32 b) const
    {
        // Most names part within their first eight characters.
        if (ranked_[a] && ranked_[b] && heads_[a] != heads_[b])
            return heads_[a] < heads_[b];
        return lessByWhole(a, b);
    }
    [[nodiscard]] std::string_view bytes(quint32 id) const
    {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    [[nodiscard]] bool ascii(quint32 id) const { return ascii_[id] != 0; }
    // The name as text.
    [[nodiscard]] QString text(quint32 id) const;

    using Ranks = std::array<quint8, 128>; // 0: a character ranked names may not hold

private:
    bool lessByWhole(quint32 a, quint32 b) const;
    int compareIgnoringCase(quint32 a, quint32 b) const;
    int compareRanked(quint32 a, quint32 b) const;
    const QCollatorSortKey& collated(quint32 id) const;

    QCollator collator_;
    bool plain_;         // the C locale: characters compared without case
    const Ranks* ranks_; // null: every name goes by its collation key
    std::string bytes_;
    std::vector<quint32> starts_{0}; // name id is bytes_[starts_[id], starts_[id + 1])
    std::vector<quint64> heads_;     // ranks of the first eight bytes, big end first
    std::vector<quint8> ascii_;
    std::vector<quint8> ranked_;                // every byte has a rank
    std::unordered_map<quint32, QString> wide_; // names that are not ASCII
    // Collation keys, made when a name is first compared through one.
    mutable std::unordered_map<quint32, QCollatorSortKey> collated_;
};

} // namespace catalogue
