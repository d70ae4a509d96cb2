#pragma once

// What the slide-show builder does to its three tables, without the window: storing an added
// slide or sound (one row per show and path), re-saving a chosen slide's time and effect,
// storing a show's header, deleting a show or one row, and the show names.

#include "platform/table/ClientDataSet.h"

#include <QDateTime>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

namespace presentation::slideshow {

// A slide's time (" 5") and transition name; both may be empty.
struct SlideSettings {
    QString tranTime;
    QString tranEffect;
};

// The slide or sound row written: its ID, and whether it was there before.
struct StoredRow {
    int id = 0;
    bool updated = false;
};

// The locale's short date, a blank and its long time: the stamp of every slide-show row.
QString showStamp(const QDateTime& when);

// Finds the slide of (show, path) among the visible rows and updates it, or appends one; sets
// path, time, effect, type, picture and stamp, posts and saves the table.
StoredRow storeSlide(platform::TClientDataSet& slides, const QString& show, const QString& path,
                     const SlideSettings& settings, const QImage& picture, const QDateTime& now);
// The same for a sound (path, type and stamp); posted, and the table saved.
StoredRow storeSound(platform::TClientDataSet& sounds, const QString& show, const QString& path,
                     const QDateTime& now);

// A chosen slide stored again: its time, effect and stamp change, its picture stays (it may be
// an editor's write-back, or its file may be gone). Saved. False when no row has that ID.
bool restoreSlide(platform::TClientDataSet& slides, int id, const SlideSettings& settings,
                  const QDateTime& now);
// One field of the slide with that ID changed and posted, not saved (a transition or time
// click). False when no row has that ID.
bool setSlideField(platform::TClientDataSet& slides, int id, const QString& field,
                   const QString& value);

// A show's header as the builder's controls hold it.
struct ShowHeader {
    QString name;
    QString description;
    int pcntScreen = 0;
    QRgb backColor = 0, innFrmClr = 0, outFrmClr = 0;
    int innFrmSiz = 0, outFrmSiz = 0;
    int geomDisp = 0;
    bool strtchPhoto = false;
};
// The shape stored for "Plane", which the stored codes 0 to 4 lack.
inline constexpr int kPlaneShape = 5;

// Finds the header of h.name among all rows (the filter stays) and updates it, or appends
// one; writes the fields by position, posts and saves.
void saveShowHeader(platform::TClientDataSet& headers, const ShowHeader& h, const QDateTime& now);
// The header of the current row.
ShowHeader readShowHeader(platform::TClientDataSet& headers);

// Every show name in index order; the header filter is cleared first.
QStringList showNames(platform::TClientDataSet& headers);

// Deletes the show's header, slides and sounds and saves the three tables.
void deleteShow(platform::TClientDataSet& headers, platform::TClientDataSet& slides,
                platform::TClientDataSet& sounds, const QString& show);
// Deletes the row with that ID, not saved; false when there is none.
bool deleteRowById(platform::TClientDataSet& t, int id);

} // namespace presentation::slideshow
