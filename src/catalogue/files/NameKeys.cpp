#include "catalogue/files/NameKeys.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>

namespace catalogue {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

NameKeys::Ranks plainRanks()
{
    NameKeys::Ranks r{};
    for (int c = 1; c < 128; ++c)
        r[size_t(c)] = quint8(lower(char(c)));
    return r;
}

// The printable ASCII characters in the collator's order, equal ones (a letter's two cases)
// sharing a rank. A character that differs from the next only beyond the first level of the
// collation would not order names by their first difference: then no ranks are used.
std::optional<NameKeys::Ranks> collatorRanks(const QCollator& collator)
{
    std::vector<char> chars(0x7f - 0x20);
    std::iota(chars.begin(), chars.end(), char(0x20));
    const auto text = [](char c) { return QString(QLatin1Char(c)); };
    std::stable_sort(chars.begin(), chars.end(),
                     [&](char a, char b) { return collator.compare(text(a), text(b)) < 0; });
    NameKeys::Ranks r{};
    quint8 rank = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (collator.compare(text(chars[i]), QString()) == 0)
            return std::nullopt; // a character the collation passes over
        if (i > 0 && collator.compare(text(chars[i - 1]), text(chars[i])) != 0) {
            ++rank;
            // The first difference must decide whatever follows it.
            if (collator.compare(text(chars[i - 1]) + text(chars.back()),
                                 text(chars[i]) + text(chars.front())) >= 0)
                return std::nullopt;
        }
        r[size_t(quint8(chars[i]))] = rank;
    }
    // Two letters the language takes as one (Danish "aa", Hungarian "cs", Czech "ch") sort
    // apart from their neighbours: after each letter, the letters must keep their own order.
    std::vector<char> letters;
    for (const char c : chars)
        if (c >= 'a' && c <= 'z')
            letters.push_back(c);
    for (const char x : letters)
        for (size_t i = 1; i < letters.size(); ++i)
            if (collator.compare(text(x) + text(letters[i - 1]), text(x) + text(letters[i])) >= 0)
                return std::nullopt;
    return r;
}

// Ranks for the collator's locale, worked out once per locale; null where names of printable
// ASCII do not go by their first differing character.
const NameKeys::Ranks* ranksFor(const QCollator& collator)
{
    static const NameKeys::Ranks plain = plainRanks();
    const QLocale locale = collator.locale();
    if (locale.language() == QLocale::C)
        return &plain;
    static std::mutex lock;
    static std::map<QString, std::optional<NameKeys::Ranks>> known;
    const std::lock_guard guard(lock);
    auto it = known.find(locale.name());
    if (it == known.end())
        it = known.emplace(locale.name(), collatorRanks(collator)).first;
    return it->second ? &*it->second : nullptr;
}

} // namespace

NameKeys::NameKeys() : plain_(collator_.locale().language() == QLocale::C)
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    ranks_ = ranksFor(collator_);
}

quint32 NameKeys::add(std::string_view utf8, const QString& wide)
{
    const auto id = quint32(ascii_.size());
    const bool isAscii =
        std::none_of(utf8.begin(), utf8.end(), [](char c) { return quint8(c) >= 0x80; });
    bytes_.append(utf8);
    starts_.push_back(quint32(bytes_.size()));
    ascii_.push_back(isAscii ? 1 : 0);
    bool isRanked = isAscii && ranks_;
    quint64 head = 0;
    for (size_t i = 0; i < utf8.size() && isRanked; ++i) {
        const quint8 rank = (*ranks_)[quint8(utf8[i])];
        isRanked = rank != 0;
        if (i < 8)
            head |= quint64(rank) << (56 - 8 * i);
    }
    ranked_.push_back(isRanked ? 1 : 0);
    heads_.push_back(isRanked ? head : 0);
    if (!isAscii)
        wide_.emplace(id, wide);
    return id;
}

QString NameKeys::text(quint32 id) const
{
    if (const auto it = wide_.find(id); it != wide_.end())
        return it->second;
    const std::string_view b = bytes(id);
    return QString::fromLatin1(b.data(), qsizetype(b.size()));
}

const QCollatorSortKey& NameKeys::collated(quint32 id) const
{
    auto it = collated_.find(id);
    if (it == collated_.end())
        it = collated_.emplace(id, collator_.sortKey(text(id))).first;
    return it->second;
}

int NameKeys::compareRanked(quint32 a, quint32 b) const
{
    if (heads_[a] != heads_[b])
        return heads_[a] < heads_[b] ? -1 : 1;
    const std::string_view x = bytes(a), y = bytes(b);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = std::min<size_t>(8, n); i < n; ++i) {
        const quint8 rx = (*ranks_)[quint8(x[i])], ry = (*ranks_)[quint8(y[i])];
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

int NameKeys::compareIgnoringCase(quint32 a, quint32 b) const
{
    if (ranked_[a] && ranked_[b])
        return compareRanked(a, b);
    // The C locale's sort keys keep case, so there names are compared as they stand.
    if (plain_)
        return QString::compare(text(a), text(b), Qt::CaseInsensitive);
    return collated(a).compare(collated(b));
}

bool NameKeys::lessByWhole(quint32 a, quint32 b) const
{
    const int c = compareIgnoringCase(a, b);
    if (c != 0)
        return c < 0;
    if (ascii_[a] && ascii_[b])
        return bytes(a) < bytes(b); // ASCII bytes order as their characters do
    return QString::compare(text(a), text(b), Qt::CaseSensitive) < 0;
}

} // namespace catalogue
