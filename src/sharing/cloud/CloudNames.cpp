/*
 * Turns names between what the cloud services list and what the disk can hold, and answers small
 * display questions about names, dates and styles. The functions keep no state between calls;
 * those that deal with names share two steps, cutting at the last delimiter and adding ".jpg".
 * albumNameFault repeats the reduction albumFileNames makes, so its reason is about the same text.
 */
#include "sharing/cloud/CloudNames.h"

#include "platform/os/BareName.h"

#include <QDir>
#include <QLocale>
#include <QSet>

namespace sharing::cloud {

namespace {

QString afterLastDelimiter(const QString& s)
{
    // With neither delimiter present both searches give -1, so mid(0) returns the whole string.
    const auto i = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    return s.mid(i + 1);
}

QString withJpg(const QString& name)
{
    return name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".jpg");
}

} // namespace

QString googleUploadFile(const QString& folder, int number)
{
    return QDir(folder).filePath(QStringLiteral("SndtoGooglePls%1.jpg").arg(number));
}

QStringList albumFileNames(const QStringList& serviceNames)
{
    QStringList out;
    QSet<QString> taken;
    for (int i = 0; i < serviceNames.size(); ++i) {
        const QString reduced = afterLastDelimiter(serviceNames[i]).trimmed();
        const QString name =
            withJpg(platform::os::bareNameOr(reduced, QStringLiteral("photo%1").arg(i + 1)));
        QString unique = name;
        // withJpg has made sure of a dot, so this is never -1 and the counter always lands before
        // the extension.
        const auto dot = name.lastIndexOf(QLatin1Char('.'));
        // Three photos named "a.jpg" become "a.jpg", "a (2).jpg" and "a (3).jpg". The set also
        // holds names already numbered and the "photo" fallbacks, so neither kind can be handed
        // out twice.
        for (int n = 2; taken.contains(unique); ++n)
            unique = name.left(dot) + QStringLiteral(" (%1)").arg(n) + name.mid(dot);
        taken.insert(unique);
        out << unique;
    }
    return out;
}

QString albumNameFault(const QString& serviceName)
{
    return platform::os::bareNameFault(afterLastDelimiter(serviceName).trimmed());
}

QString photoSaveName(const QString& chosen)
{
    return withJpg(chosen.trimmed());
}

QString folderOf(const QString& path)
{
    const auto i = path.lastIndexOf(QLatin1Char('/'));
    // "/pics/a.jpg" gives "/pics/", ready to have a file name put straight after it.
    return i < 0 ? QString() : path.left(i + 1);
}

QString dropboxUploadName(const QString& path)
{
    return afterLastDelimiter(withJpg(path)).trimmed();
}

bool isPreviewable(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.endsWith(QLatin1String(".PNG")) || upper.endsWith(QLatin1String(".JPG")) ||
           upper.endsWith(QLatin1String(".JPEG"));
}

QString detailsDate(const QDateTime& when)
{
    const QLocale l;
    return l.toString(when.toLocalTime().date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           l.toString(when.toLocalTime().time(), QLocale::ShortFormat);
}

bool isDarkStyle(const QString& styleName)
{
    static const QStringList dark{"Amakrits",  "AquaGraphite", "Blue",           "CoralDark",
                                  "Dark",      "EmeraldDark",  "GoldenGraphite", "Green",
                                  "Jet",       "ModernDark",   "Purple",         "RubyGraphite",
                                  "SlateGray", "Stellar",      "Vapor"};
    QString name = styleName.trimmed();
    // Six is the length of ".Style", so "Dark.Style" and "Dark" are looked up as the same entry.
    if (name.endsWith(QLatin1String(".Style")))
        name.chop(6);
    return dark.contains(name);
}

} // namespace sharing::cloud
