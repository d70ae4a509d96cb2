#pragma once

// The names of a folder being read, kept by number, and their order in the listing: the
// locale's collation, ignoring case (as the directory listing sorts by name); names equal in
// that order go by their characters. In the C locale an ASCII name is compared by its bytes,
// with no text made for it.

#include <QCollator>
#include <QString>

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
    [[nodiscard]] bool less(quint32 a, quint32 b) const;
    [[nodiscard]] std::string_view bytes(quint32 id) const
    {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    [[nodiscard]] bool ascii(quint32 id) const { return ascii_[id] != 0; }
    // The name as text.
    [[nodiscard]] QString text(quint32 id) const;

private:
    int compareIgnoringCase(quint32 a, quint32 b) const;

    QCollator collator_;
    bool plain_; // the C locale: characters compared without case
    std::string bytes_;
    std::vector<quint32> starts_{0}; // name id is bytes_[starts_[id], starts_[id + 1])
    std::vector<quint64> heads_;     // first eight bytes in lower case, big end first
    std::vector<quint8> ascii_;
    std::unordered_map<quint32, QString> wide_; // names that are not ASCII
    std::vector<QCollatorSortKey> collated_;    // by id, for other locales than C
};

} // namespace catalogue
