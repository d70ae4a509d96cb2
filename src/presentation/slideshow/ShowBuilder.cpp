/*
 * Writes the builder's changes into the header, slide and sound tables. A row is first located or
 * appended, then filled and posted; if filling or posting throws, the edit is cancelled and the
 * exception goes on to the caller. Functions that store or delete whole entries also save the
 * table, while setSlideField and deleteRowById leave saving to the caller. Apart from headers,
 * rows are looked up under the filter the caller has set, except in deleteShow.
 */
#include "presentation/slideshow/ShowBuilder.h"

#include "catalogue/tables/ShowTables.h"
#include "presentation/slideshow/ShowRules.h"

#include <QLocale>

namespace presentation::slideshow {

using platform::TClientDataSet;

namespace {

// Edits the row of (show, path) or appends one; true when it was there.
bool editOrAppend(TClientDataSet& t, const QString& show, const QString& path)
{
    // Locate needs both fields to match, so one file can be in several shows with a row for each.
    if (t.Locate(QStringLiteral("Name;Path"), QVariantList{show, path})) {
        t.Edit();
        return true;
    }
    t.Append();
    // Only the show name is set here; the caller's fill writes the path along with the other
    // fields.
    t.FieldByName(QStringLiteral("Name")).SetAsString(show);
    return false;
}

// The row must already be in edit or append state. Cancel drops a half-filled row, so an appended
// one doesn't stay behind. SaveToFile is outside the try block: if it throws, the row is already
// posted and there is no edit left to cancel.
template <class Fill> StoredRow postAndSave(TClientDataSet& t, bool existed, Fill fill)
{
    try {
        fill();
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
    // Read after Post and while the cursor is still expected on the posted row; the caller gets
    // this ID to find the row again.
    const int id = t.FieldByName(QStringLiteral("ID")).AsInteger();
    t.SaveToFile();
    return {id, existed};
}

bool locateId(TClientDataSet& t, int id)
{
    // An ID of 0, the default in StoredRow, means no row and is refused without a search.
    return id > 0 && t.Locate(QStringLiteral("ID"), id);
}

} // namespace

QString showStamp(const QDateTime& when)
{
    const QLocale loc;
    // The long time without its zone name, which would not fit the stamp fields.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // In Qt's time formats "t" stands for the time zone: "HH:mm:ss t" becomes "HH:mm:ss " and is
    // trimmed below.
    timeFormat.remove(QLatin1Char('t'));
    return (loc.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            loc.toString(when.time(), timeFormat.trimmed()))
        .trimmed();
}

StoredRow storeSlide(TClientDataSet& slides, const QString& show, const QString& path,
                     const SlideSettings& settings, const QImage& picture, const QDateTime& now)
{
    const bool existed = editOrAppend(slides, show, path);
    return postAndSave(slides, existed, [&] {
        slides.FieldByName(QStringLiteral("Path")).SetAsString(path);
        slides.FieldByName(QStringLiteral("TranTime")).SetAsString(settings.tranTime);
        slides.FieldByName(QStringLiteral("TranEffect")).SetAsString(settings.tranEffect);
        slides.FieldByName(QStringLiteral("Type")).SetAsString(catalogue::fileType(path));
        slides.FieldByName(QStringLiteral("Image")).SetAsImage(picture);
        slides.FieldByName(QStringLiteral("LastUpdated")).SetAsString(showStamp(now));
    });
}

StoredRow storeSound(TClientDataSet& sounds, const QString& show, const QString& path,
                     const QDateTime& now)
{
    const bool existed = editOrAppend(sounds, show, path);
    return postAndSave(sounds, existed, [&] {
        sounds.FieldByName(QStringLiteral("Path")).SetAsString(path);
        sounds.FieldByName(QStringLiteral("Type")).SetAsString(catalogue::fileType(path));
        sounds.FieldByName(QStringLiteral("LastUpdated")).SetAsString(showStamp(now));
    });
}

bool restoreSlide(TClientDataSet& slides, int id, const SlideSettings& settings,
                  const QDateTime& now)
{
    if (!locateId(slides, id))
        return false;
    // postAndSave only fills and posts, so the row has to be put into edit state first.
    slides.Edit();
    postAndSave(slides, true, [&] {
        slides.FieldByName(QStringLiteral("TranTime")).SetAsString(settings.tranTime);
        slides.FieldByName(QStringLiteral("TranEffect")).SetAsString(settings.tranEffect);
        slides.FieldByName(QStringLiteral("LastUpdated")).SetAsString(showStamp(now));
    });
    return true;
}

// Only the named field changes, and the stamp stays as it was. The new value reaches the file with
// the next save of this table.
bool setSlideField(TClientDataSet& slides, int id, const QString& field, const QString& value)
{
    if (!locateId(slides, id))
        return false;
    slides.Edit();
    try {
        slides.FieldByName(field).SetAsString(value);
        slides.Post();
    } catch (...) {
        slides.Cancel();
        throw;
    }
    return true;
}

void saveShowHeader(TClientDataSet& headers, const ShowHeader& h, const QDateTime& now)
{
    // Among every header, not only the shown ones: a name is never stored twice.
    const QString shown = headers.Filter();
    headers.SetFilter(QString());
    // The destructor puts the old filter back on every way out, including an exception. It holds a
    // reference to shown, so shown must be declared before it and outlive it.
    struct Reshow {
        TClientDataSet& t;
        const QString& filter;
        ~Reshow() { t.SetFilter(filter); }
    } reshow{headers, shown};
    if (headers.Locate(QStringLiteral("Name"), h.name)) {
        headers.Edit();
    } else {
        headers.Append();
        // Written only for a new row, since a located one already has the name.
        headers.Fields(1).SetAsString(h.name);
    }
    try {
        // These positions must match readShowHeader: a field inserted or moved in the table's
        // definition shifts both. Field 3 is written empty, and neither it nor the stamp in field
        // 12 is read back.
        headers.Fields(2).SetAsString(h.description);
        headers.Fields(3).SetAsString(QString());
        headers.Fields(4).SetAsInteger(h.pcntScreen);
        headers.Fields(5).SetAsLargeInt(storedColour(h.backColor));
        headers.Fields(6).SetAsLargeInt(storedColour(h.innFrmClr));
        headers.Fields(7).SetAsLargeInt(storedColour(h.outFrmClr));
        headers.Fields(8).SetAsInteger(h.innFrmSiz);
        headers.Fields(9).SetAsInteger(h.outFrmSiz);
        headers.Fields(10).SetAsInteger(h.geomDisp);
        headers.Fields(11).SetAsBoolean(h.strtchPhoto);
        headers.Fields(12).SetAsString(showStamp(now));
        headers.Post();
    } catch (...) {
        headers.Cancel();
        throw;
    }
    headers.SaveToFile();
}

// The caller places the cursor on the wanted header first; nothing here checks that there is a
// current row.
ShowHeader readShowHeader(TClientDataSet& headers)
{
    ShowHeader h;
    h.name = headers.Fields(1).AsString();
    h.description = headers.Fields(2).AsString();
    h.pcntScreen = headers.Fields(4).AsInteger();
    h.backColor = colourFromStored(headers.Fields(5).AsLargeInt());
    h.innFrmClr = colourFromStored(headers.Fields(6).AsLargeInt());
    h.outFrmClr = colourFromStored(headers.Fields(7).AsLargeInt());
    h.innFrmSiz = headers.Fields(8).AsInteger();
    h.outFrmSiz = headers.Fields(9).AsInteger();
    h.geomDisp = headers.Fields(10).AsInteger();
    h.strtchPhoto = headers.Fields(11).AsBoolean();
    return h;
}

QStringList showNames(TClientDataSet& headers)
{
    // The cleared filter is not put back, so the caller sees all headers afterwards and sets a
    // filter again if it needs one.
    headers.SetFilter(QString());
    QStringList names;
    for (headers.First(); !headers.Eof(); headers.Next())
        names << headers.FieldByName(QStringLiteral("Name")).AsString();
    return names;
}

void deleteShow(TClientDataSet& headers, TClientDataSet& slides, TClientDataSet& sounds,
                const QString& show)
{
    // Every row of the show, whatever filter a table had.
    for (TClientDataSet* t : {&slides, &sounds, &headers}) {
        const QString oldFilter = t->Filter();
        t->SetFilter(QString());
        // Each Delete changes the cursor's place, so the search starts afresh until no row of that
        // name is left; a show without sounds simply skips the loop.
        while (t->Locate(QStringLiteral("Name"), show))
            t->Delete();
        t->SetFilter(oldFilter);
    }
    // Saving begins only after the rows are gone from all three tables, so an exception while
    // deleting comes before the first save here.
    for (TClientDataSet* t : {&headers, &slides, &sounds})
        t->SaveToFile();
}

// The filter applies to the search, so a row hidden by it may not be found and false is returned.
bool deleteRowById(TClientDataSet& t, int id)
{
    if (!locateId(t, id))
        return false;
    t.Delete();
    return true;
}

} // namespace presentation::slideshow
