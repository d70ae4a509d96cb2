/*
 * Swaps characters one for one between two parallel lists, in one direction to convert a text and
 * in the other to restore it. BldAlphaArrays must fill the lists first; with empty lists every
 * text comes out empty.
 */
#include "sharing/mail/PasswordSubstitution.h"

namespace sharing::mail {

namespace {

constexpr int kEntries = 92;

QString substitute(const QStringList& from, const QStringList& to, const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // The search starts at 1 because entry 0 is only a filler. A character not in the list
        // gives -1 and is dropped, which shortens the result.
        const int k = from.indexOf(QString(c), 1);
        if (k >= 1 && k <= kEntries)
            out += to.at(k);
    }
    return out;
}

} // namespace

void BldAlphaArrays(AlphaArrays& a)
{
    static const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyz"
                                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789"
                                                "!\"#$%&'()*+,-./:;<=>?@[]^_{}~ ");
    static_assert(26 + 26 + 10 + 30 == kEntries);
    a.ALPHA_ARR = {QString()};
    a.ALPHCNV_ARR = {QString()};
    for (int k = 0; k < kEntries; ++k) {
        a.ALPHA_ARR << QString(plain.at(k));
        // A fixed permutation of the same characters: 37 is prime to 92.
        a.ALPHCNV_ARR << QString(plain.at((k * 37 + 11) % kEntries));
    }
}

QString ConvertPassword(const AlphaArrays& a, const QString& text)
{
    return substitute(a.ALPHA_ARR, a.ALPHCNV_ARR, text);
}

QString UnConvertPassword(const AlphaArrays& a, const QString& text)
{
    return substitute(a.ALPHCNV_ARR, a.ALPHA_ARR, text);
}

} // namespace sharing::mail
