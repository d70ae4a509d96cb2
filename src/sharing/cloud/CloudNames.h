#pragma once

// File names between the cloud services and the disk.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sharing::cloud {

// The file an upload to Google Photos writes first: folder joined with "SndtoGooglePls",
// number (0-999) and ".jpg".
QString googleUploadFile(const QString& folder, int number);

// The files an album's photos are saved under, in listing order: each service name reduced to
// the text after its last "/" or "\", trimmed; a name that is not a bare name becomes "photo"
// + its position (from 1); ".jpg" appended when it holds no "."; a name met before gets " (2)",
// " (3)"... before its extension. The same listing always gives the same names.
QStringList albumFileNames(const QStringList& serviceNames);

// Why albumFileNames did not use a service name (empty when it did).
QString albumNameFault(const QString& serviceName);

// "Download Photo Only": the chosen name trimmed, ".jpg" appended when it holds no ".".
QString photoSaveName(const QString& chosen);
// The folder part (up to and including the last "/") of a saved name; empty when none.
QString folderOf(const QString& path);

// A Dropbox upload's name: the path with ".jpg" appended when it holds no ".", then the text
// after the last folder delimiter, trimmed.
QString dropboxUploadName(const QString& path);

// True for names a Dropbox entry is previewed for: ".PNG", ".JPG", ".JPEG" in any case.
bool isPreviewable(const QString& name);

// The Details box's date: the locale's short date, a blank and its short time.
QString detailsDate(const QDateTime& when);

// True for the style list's entries with a dark background ("Dark" or "Dark.Style"), on which
// the Google lists take a light text colour.
bool isDarkStyle(const QString& styleName);

} // namespace sharing::cloud
