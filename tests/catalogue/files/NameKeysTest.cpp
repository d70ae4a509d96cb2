// The listing's order of names against the locale's own collator, in locales whose collation
// orders ASCII character by character and in ones with rules of their own for some letters
// (Danish "aa", Hungarian "cs", Czech "ch", Welsh "ll", Turkish dotless i, Estonian "z").

#include "catalogue/files/NameKeys.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using catalogue::NameKeys;

namespace {

// Builds the input of the test below: hand-picked names first, then random ones up to 1500, no two
// of them equal.
QStringList someNames()
{
    QStringList names{"a",
                      "A",
                      "aa",
                      "Aa",
                      "ab",
                      "a b",
                      "a-b",
                      "a_b",
                      "a.b",
                      "ä",
                      "å",
                      "cs",
                      "cz",
                      "dz",
                      "ch",
                      "h",
                      "i",
                      "I",
                      "ı",
                      "İ",
                      "file1.jpg",
                      "file10.jpg",
                      "file9.jpg",
                      "~x",
                      "(1)",
                      "[1]",
                      "0009",
                      "10",
                      "9",
                      "été",
                      "ete",
                      "Ωmega",
                      "omega",
                      "photograph_b",
                      "Photograph_a",
                      "PHOTOGRAPH",
                      "photographs",
                      "v",
                      "w",
                      "zz",
                      "Zz"};
    // Printable ASCII but "/", which no file name holds.
    std::string alphabet;
    // Runs from the blank to "~" (0x7e); 0x7f is a control character and stays out.
    for (char c = 0x20; c < 0x7f; ++c)
        if (c != '/')
            alphabet += c;
    alphabet += "aAbBeEiIsStTvVwW"; // letters more often, so names share longer starts
    // A fixed seed repeats the same engine sequence on each run, so a failing order can be
    // reproduced.
    std::mt19937 random(27);
    // Both bounds are inclusive, hence size() - 1. The alphabet has to be complete before this
    // line, or the letters added later would never be picked.
    std::uniform_int_distribution<size_t> length(1, 12), pick(0, alphabet.size() - 1);
    // Starts with the hand-picked names, so a random "a" or "10" is thrown away and drawn again.
    // Names that differ only in case count as different.
    std::set<QString> seen(names.begin(), names.end());
    while (names.size() < 1500) {
        QString n;
        for (size_t i = length(random); i > 0; --i)
            n += QLatin1Char(alphabet[pick(random)]);
        if (seen.insert(n).second)
            names << n;
    }
    return names;
}

class LocaleOrder : public ::testing::TestWithParam<const char*> {
protected:
    // The default locale belongs to the whole process. Without this, later tests would run in the
    // locale of the last parameter.
    void TearDown() override { QLocale::setDefault(before_); }

private:
    // Filled when the fixture is constructed, which is before the test body changes the default.
    const QLocale before_;
};

TEST_P(LocaleOrder, NamesGoInTheCollatorsOrderIgnoringCaseThenByTheirCharacters)
{
    const QLocale locale(QString::fromLatin1(GetParam()));
    // NameKeys is constructed without a locale, so the default has to be set before it exists.
    QLocale::setDefault(locale);
    const QStringList names = someNames();

    NameKeys keys;
    std::vector<quint32> ids;
    for (const QString& n : names)
        ids.push_back(keys.add(n.toStdString(), n));
    // Only the ids are sorted; less() compares the names behind them, and text() turns the sorted
    // ids back into names.
    std::sort(ids.begin(), ids.end(), [&](quint32 a, quint32 b) { return keys.less(a, b); });
    QStringList got;
    for (const quint32 id : ids)
        got << keys.text(id);

    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        // Where the collator calls "a" and "A" equal, the character values decide: "A" (0x41) goes
        // before "a" (0x61). The tie-break leaves exactly one right order for distinct names.
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    ASSERT_EQ(got.size(), expected.size());
    // Stops at the first difference, because one misplaced name shifts those after it.
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i].toStdString(), expected[i].toStdString()) << "at " << i;
}

// Each locale is a test of its own with a fresh fixture, so one failing locale does not stop the
// rest.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleOrder,
                         ::testing::Values("C", "en_US", "en_GB", "da_DK", "nb_NO", "hu_HU",
                                           "cs_CZ", "sk_SK", "cy_GB", "es_ES", "lt_LT", "et_EE",
                                           "tr_TR", "de_DE", "fr_FR", "fr_CA", "sv_SE", "fi_FI",
                                           "pl_PL", "ja_JP", "zh_CN", "th_TH", "hr_HR"));

} // namespace
