#pragma once

// The substituted form in which older account files hold passwords. Only read now: a password
// found in that form moves to the Secret Service.

#include <QString>
#include <QStringList>

namespace sharing::mail {

// Entries 1 to 92 are used (entry 0 stays empty): ALPHA_ARR the plain characters,
// ALPHCNV_ARR at the same index the character stored in their place.
struct AlphaArrays {
    QStringList ALPHA_ARR, ALPHCNV_ARR;
};

void BldAlphaArrays(AlphaArrays& a);
// Characters not in the table are dropped.
QString ConvertPassword(const AlphaArrays& a, const QString& text);
QString UnConvertPassword(const AlphaArrays& a, const QString& text);

} // namespace sharing::mail
