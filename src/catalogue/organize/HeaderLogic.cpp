/*
 * Builds the default texts of a list header from one table that ties each media kind to its
 * button, name prefix and counter. headerFieldsFor makes the values, and both a new record and a
 * kind change write them through writeFields. The values returned for a new record are compared
 * with the record again at save time, which is how a header left untouched is dropped instead of
 * stored.
 */
#include "catalogue/organize/HeaderLogic.h"

#include "platform/table/ClientDataSet.h"

namespace catalogue::organize {

const std::array<ListKindRow, 4>& listKindTable()
{
    // Each prefix ends in a blank because the number is appended straight to it: Photo with
    // counter 3 gives "Photo Album 3".
    static const std::array<ListKindRow, 4> rows = {{
        {"RDALBM", MediaKind::Photo, "Photo Album ", "PHOTOALMB_CTR"},
        {"RDVIDEO", MediaKind::Video, "Video List ", "VIDEOLIST_CTR"},
        {"RDMUSIC", MediaKind::Music, "Music List ", "MUSICLIST_CTR"},
        {"RDTEXT", MediaKind::Text, "Text List ", "TEXTLIST_CTR"},
    }};
    return rows;
}

const ListKindRow& listKindRow(MediaKind kind)
{
    for (const ListKindRow& r : listKindTable())
        if (r.kind == kind)
            return r;
    // A kind that has no row falls back to the photo row.
    return listKindTable()[0];
}

HeaderFields headerFieldsFor(MediaKind kind, qint64 counter)
{
    const QString name = QLatin1String(listKindRow(kind).prefix) + QString::number(counter);
    return {mediaKindLetter(kind), name, name + QStringLiteral(" Description")};
}

namespace {

void writeFields(platform::TClientDataSet& t, const HeaderFields& f)
{
    t.FieldByName(QStringLiteral("MediaType")).SetAsString(f.MediaType);
    t.FieldByName(QStringLiteral("MediaList")).SetAsString(f.MediaList);
    t.FieldByName(QStringLiteral("MediaListDesc")).SetAsString(f.MediaListDesc);
}

} // namespace

HeaderFields writeNewHeaderDefaults(platform::TClientDataSet& t, qint64& photoCounter,
                                    const QDateTime& now)
{
    const HeaderFields f = headerFieldsFor(MediaKind::Photo, photoCounter);
    writeFields(t, f);
    t.FieldByName(QStringLiteral("DateCreated")).SetAsDateTime(now);
    // Advanced only after the name is built, so the counter holds the next number to use. A header
    // cancelled later does not give its number back.
    ++photoCounter;
    return f;
}

void applyKindChange(platform::TClientDataSet& t, MediaKind kind, qint64& counter)
{
    writeFields(t, headerFieldsFor(kind, counter));
    ++counter;
}

bool isUnchangedNewHeader(platform::TClientDataSet& t, const std::optional<HeaderFields>& defaults)
{
    if (!defaults || t.State() != platform::TDataSetState::dsInsert)
        return false;
    // DateCreated is left out of the comparison; only these three texts decide whether the header
    // counts as untouched.
    const HeaderFields now{t.FieldByName(QStringLiteral("MediaType")).AsString(),
                           t.FieldByName(QStringLiteral("MediaList")).AsString(),
                           t.FieldByName(QStringLiteral("MediaListDesc")).AsString()};
    return now == *defaults;
}

void saveHeaderTable(platform::TClientDataSet& t, const std::optional<HeaderFields>& defaults)
{
    if (isUnchangedNewHeader(t, defaults))
        t.Cancel();
    t.SaveToFile(); // posts a pending record only when it was changed
}

} // namespace catalogue::organize
