/*
 * Runs a name through a fixed sequence of checks and returns the first reason against it, with an
 * empty string meaning that it passed. nameFault does the base checks, bareNameFault adds one
 * more, and the last two functions reduce that answer to a bool or a replacement name.
 */
#include "platform/os/BareName.h"

namespace platform::os {

QString nameFault(const QString& name, bool fromOutside)
{
    if (name.isEmpty() || (fromOutside && name.trimmed().isEmpty()))
        return QStringLiteral("it is empty or only blanks");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("it names a folder");
    // Counted in UTF-8, not in QChars: 128 letters "é" take 256 bytes and are refused.
    if (name.toUtf8().size() > 255)
        return QStringLiteral("it is longer than 255 bytes");
    // By code point, so format characters beyond the first plane are seen too.
    for (const char32_t c : name.toUcs4()) {
        if (c == U'/' || c == U'\\')
            return QStringLiteral("it holds \"/\" or \"\\\"");
        if (c < 0x20 || c == 0x7F || QChar::category(c) == QChar::Other_Control)
            return QStringLiteral("it holds a control character");
        // The code is padded to four digits, so 0xAD shows as U+00AD.
        if (fromOutside && QChar::category(c) == QChar::Other_Format)
            return QStringLiteral("it holds an invisible formatting character (U+%1) that can "
                                  "make it show as another name")
                .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return {};
}

QString bareNameFault(const QString& name)
{
    const QString fault = nameFault(name);
    // A name like "a..b" passes nameFault and is refused only here.
    if (fault.isEmpty() && name.contains(QLatin1String("..")))
        return QStringLiteral("it holds \"..\"");
    return fault;
}

bool isBareName(const QString& name)
{
    return bareNameFault(name).isEmpty();
}

QString bareNameOr(const QString& name, const QString& fallback)
{
    // fallback is returned as given, without a check of its own.
    return isBareName(name) ? name : fallback;
}

} // namespace platform::os
