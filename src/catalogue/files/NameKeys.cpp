#include "catalogue/files/NameKeys.h"

#include <algorithm>

namespace catalogue {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

} // namespace

NameKeys::NameKeys() : plain_(collator_.locale().language() == QLocale::C)
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

quint32 NameKeys::add(std::string_view utf8, const QString& wide)
{
    const auto id = quint32(ascii_.size());
    const bool isAscii =
        std::none_of(utf8.begin(), utf8.end(), [](char c) { return quint8(c) >= 0x80; });
    bytes_.append(utf8);
    starts_.push_back(quint32(bytes_.size()));
    ascii_.push_back(isAscii ? 1 : 0);
    quint64 head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < utf8.size() ? quint8(lower(utf8[i])) : 0u);
    heads_.push_back(head);
    if (!isAscii)
        wide_.emplace(id, wide);
    // The C locale's sort keys keep case, so there names are compared as they stand.
    if (!plain_)
        collated_.push_back(collator_.sortKey(
            isAscii ? QString::fromLatin1(utf8.data(), qsizetype(utf8.size())) : wide));
    return id;
}

QString NameKeys::text(quint32 id) const
{
    if (const auto it = wide_.find(id); it != wide_.end())
        return it->second;
    const std::string_view b = bytes(id);
    return QString::fromLatin1(b.data(), qsizetype(b.size()));
}

int NameKeys::compareIgnoringCase(quint32 a, quint32 b) const
{
    if (!plain_)
        return collated_[a].compare(collated_[b]);
    if (!ascii_[a] || !ascii_[b])
        return QString::compare(text(a), text(b), Qt::CaseInsensitive);
    if (heads_[a] != heads_[b])
        return heads_[a] < heads_[b] ? -1 : 1;
    const std::string_view x = bytes(a), y = bytes(b);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = std::min<size_t>(8, n); i < n; ++i)
        if (lower(x[i]) != lower(y[i]))
            return quint8(lower(x[i])) < quint8(lower(y[i])) ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

bool NameKeys::less(quint32 a, quint32 b) const
{
    const int c = compareIgnoringCase(a, b);
    if (c != 0)
        return c < 0;
    if (ascii_[a] && ascii_[b])
        return bytes(a) < bytes(b); // ASCII bytes order as their characters do
    return QString::compare(text(a), text(b), Qt::CaseSensitive) < 0;
}

} // namespace catalogue
