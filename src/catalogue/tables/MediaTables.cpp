/*
 * Defines the field layouts of the header and item tables, converts media kinds to and from their
 * stored letter, and formats date stamps as text. The two letter functions mirror each other, so a
 * new kind needs a case in both.
 */
#include "catalogue/tables/MediaTables.h"

#include <QLocale>

namespace catalogue {

using platform::FieldType;

QString mediaKindLetter(MediaKind k)
{
    switch (k) {
    case MediaKind::Photo:
        return QStringLiteral("P");
    case MediaKind::Video:
        return QStringLiteral("V");
    case MediaKind::Music:
        return QStringLiteral("M");
    case MediaKind::Text:
        return QStringLiteral("T");
    }
    // Reached only when k holds a value outside the enumerators.
    return QStringLiteral("P");
}

MediaKind mediaKindFromLetter(const QString& letter)
{
    // Only the first character counts, in either case, so "video" and "V" both give Video. Empty
    // text matches no letter and ends as Photo.
    const QString l = letter.left(1).toUpper();
    if (l == QLatin1String("V"))
        return MediaKind::Video;
    if (l == QLatin1String("M"))
        return MediaKind::Music;
    if (l == QLatin1String("T"))
        return MediaKind::Text;
    return MediaKind::Photo;
}

std::vector<platform::TFieldDef> mediaHeaderLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},           {"MediaType", FieldType::String, 1},
        {"MediaList", FieldType::String, 50},    {"MediaListDesc", FieldType::String, 150},
        {"DateCreated", FieldType::DateTime, 0},
    };
}

void defineMediaHeaderTable(platform::TClientDataSet& t)
{
    t.SetFieldDefs(mediaHeaderLayout());
}

void defineMediaItemTable(platform::TClientDataSet& t)
{
    // kMediaDIndex refers to MediaList, RecordType and Path by name, so renaming one of them means
    // changing the index too.
    t.SetFieldDefs({
        {"ID", FieldType::AutoInc, 0},
        {"MediaList", FieldType::String, 50},
        {"RecordType", FieldType::String, 1},
        {"Name", FieldType::String, 50},
        {"Description", FieldType::String, 150},
        {"Path", FieldType::String, 200},
        {"IconPath", FieldType::String, 200},
        {"Priority", FieldType::String, 25},
        {"Group", FieldType::String, 25},
        {"Type", FieldType::String, 20},
        {"SearchWord", FieldType::String, 25},
        {"SearchWord2", FieldType::String, 25},
        {"Comments", FieldType::Memo, 0},
        {"Image", FieldType::Graphic, 0},
        {"LastUpdated", FieldType::String, 25},
    });
}

QString FlopDate(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Only month and day are padded, so the length varies: a time of 9:05:00 adds just "950".
    return QString::number(d.year()) +
           QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) + QString::number(t.hour()) +
           QString::number(t.minute()) + QString::number(t.second());
}

QString localeDateTime(const QDateTime& when)
{
    // Follows the default locale, so the same moment can read differently on two machines.
    return QLocale().toString(when, QLocale::ShortFormat);
}

} // namespace catalogue
