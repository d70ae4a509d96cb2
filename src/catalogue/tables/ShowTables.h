#pragma once

// Layouts of the slide-show tables (show headers, slides, sounds), their files under the data
// folder's "SlideShow" folder, and the rules every writer of them follows.

#include "platform/table/ClientDataSet.h"

#include <QString>

#include <vector>

namespace catalogue {

inline constexpr const char* kShowFolder = "SlideShow";
inline constexpr const char* kShowHeaderFile = "SlideShowsHDR.cds"; // CURRENT_SLIDESHOWHDRFILE
inline constexpr const char* kSlideFile = "SlideShows.cds";         // CURRENT_SLIDESHOWFILE
inline constexpr const char* kSoundFile = "SlideShowsAUD.cds";      // CURRENT_SLIDESHOWAUDFILE
inline constexpr const char* kShowHeaderIndex = "Name";
inline constexpr const char* kSlideIndex = "Name;Path";
inline constexpr const char* kSoundIndex = "Name;Path";

// Gives a table object the stored definitions of each file. The runners read the files with
// the same layouts, and the copy tables of shows use them too: rows cross between a show table
// and its copy field by field in this order.
std::vector<platform::TFieldDef> showHeaderLayout();
std::vector<platform::TFieldDef> slideLayout();
std::vector<platform::TFieldDef> soundLayout();
void defineShowHeaderTable(platform::TClientDataSet& t); // ClientDataSet6
void defineSlideTable(platform::TClientDataSet& t);      // ClientDataSet2
void defineSoundTable(platform::TClientDataSet& t);      // ClientDataSet3

// rootPath, the delimiter, "SlideShow", the delimiter, fileName.
QString showFilePath(const QString& rootPath, const QString& fileName,
                     QChar delim = QLatin1Char('/'));

// "[Name] = 'show'", a quote inside the name doubled: the one way show names reach a filter.
QString showFilter(const QString& showName);

// The extension of a path, lower case, without the dot, blanks trimmed ("" without one).
QString fileType(const QString& path);
// Whether an added file is a sound ("wav", "mp3", "wma", "mid", "rmi"); all others are slides.
bool isSoundFile(const QString& path);

} // namespace catalogue
