/*
 * Builds filter text from field and value pairs and parses such text into terms. Both directions
 * share one quoting rule, a quote inside a value being doubled, so a value survives the round
 * trip. The parser walks the text once from left to right: its helpers move one shared position
 * forward, and the first mismatch throws with the whole text in the message.
 */
#include "platform/table/TableFilter.h"

#include "platform/table/ClientDataSet.h"
#include "platform/table/TableValue.h"

namespace platform {

// The value O'Brien for the field Name gives [Name] = 'O''Brien'. No pairs give an empty text,
// which parses to no terms.
QString FilterText(const std::vector<std::pair<QString, QString>>& fieldValues)
{
    QStringList parts;
    for (const auto& [field, value] : fieldValues) {
        QString quoted = value;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        parts << QStringLiteral("[%1] = '%2'").arg(field, quoted);
    }
    return parts.join(QLatin1String(" AND "));
}

namespace detail {

namespace {

class FilterParser {
public:
    explicit FilterParser(const QString& text) : text_(text) {}

    std::vector<FilterTerm> parse()
    {
        std::vector<FilterTerm> terms;
        skipSpaces();
        if (atEnd())
            return terms;
        for (;;) {
            terms.push_back(term());
            // A term must be followed by a space or the end, so 'a'AND is refused while trailing
            // spaces are accepted.
            if (!skipSpaces() && !atEnd())
                fail();
            if (atEnd())
                return terms;
            if (text_.mid(at_, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0)
                fail();
            at_ += 3;
            if (!skipSpaces())
                fail();
        }
    }

private:
    FilterTerm term()
    {
        FilterTerm t;
        expect(QLatin1Char('['));
        while (!atEnd() && peek() != QLatin1Char(']') && peek() != QLatin1Char('['))
            t.field += text_.at(at_++);
        expect(QLatin1Char(']'));
        if (t.field.trimmed().isEmpty())
            fail();
        // Spaces just inside the brackets are dropped, whereas those inside the quotes belong to
        // the value.
        t.field = t.field.trimmed();
        skipSpaces();
        expect(QLatin1Char('='));
        skipSpaces();
        expect(QLatin1Char('\''));
        for (;;) {
            if (atEnd())
                fail();
            // Reading 'a''b' yields a'b, and '' yields an empty value.
            const QChar c = text_.at(at_++);
            if (c != QLatin1Char('\'')) {
                t.value += c;
            } else if (!atEnd() && peek() == QLatin1Char('\'')) {
                t.value += c; // a doubled quote stands for one quote
                ++at_;
            } else {
                return t;
            }
        }
    }

    bool atEnd() const { return at_ >= text_.size(); }
    QChar peek() const { return text_.at(at_); }
    bool skipSpaces()
    {
        const qsizetype start = at_;
        while (!atEnd() && peek().isSpace())
            ++at_;
        return at_ > start;
    }
    void expect(QChar c)
    {
        if (atEnd() || peek() != c)
            fail();
        ++at_;
    }
    [[noreturn]] void fail() const
    {
        throwError(QStringLiteral("Unsupported filter text \"%1\": a filter is [Field] = 'value', "
                                  "parts joined by AND")
                       .arg(text_));
    }

    // Held by reference, so the text must outlive the parser; parseFilter creates and uses it
    // within one expression.
    const QString& text_;
    qsizetype at_ = 0;
};

} // namespace

std::vector<FilterTerm> parseFilter(const QString& text)
{
    return FilterParser(text).parse();
}

} // namespace detail
} // namespace platform
