#pragma once

// File kinds by extension: the four extension tables, the dialog filter pairs and the
// classification behind the nine kind flags. Pure functions, so drawing a tile can classify a
// name without touching the main window's flags.

#include <QString>
#include <QStringList>

#include <array>

namespace catalogue {

struct ExtensionTables {
    QStringList EXT_PICT_ARR, EXT_MULT_ARR, EXT_TEXT_ARR, EXT_DATA_ARR; // upper case, no dot
    QStringList FILELABEL_ARR, FILEFILTR_ARR;                           // 18 pairs
};

// The program's fixed tables.
const ExtensionTables& fileKindTables();
inline constexpr int TOTAL_FILTERS = 17; // index of "All Files"
inline constexpr int LASTPICTURE = 18, LASTMEDIA = 10, LASTTEXT = 27, LASTDATA = 2;

// The nine kind flags of one file.
struct KindFlags {
    bool IMAGEFILE_FLG = false, MEDIAFILE_FLG = false, VIDEOFILE_FLG = false, MUSICFILE_FLG = false,
         SOUNDFILE_FLG = false, TEXTFILE_FLG = false, DOCUMENT_FLG = false, HTMLFILE_FLG = false,
         DATABASE_FLG = false;
    bool any() const
    {
        return IMAGEFILE_FLG || MEDIAFILE_FLG || VIDEOFILE_FLG || MUSICFILE_FLG || SOUNDFILE_FLG ||
               TEXTFILE_FLG || DOCUMENT_FLG || HTMLFILE_FLG || DATABASE_FLG;
    }
    bool operator==(const KindFlags&) const = default;
};

// Classifies an upper-case extension with its dot (".JPG"); the first matching table wins.
KindFlags classifyExtension(const QString& dotExtension);

// The extension of a path: from the last "." after the last "/", dot included; empty when
// there is none.
QString pathExtension(const QString& path);
// Upper-cased by the locale's rules.
QString upperExtension(const QString& path);

// Whether a file passes filter k (k == TOTAL_FILTERS passes everything).
bool fileMatchesFilter(const QString& path, int k);

// "label|mask|label|mask…" of pairs first..last (for the open dialogs).
QString dialogFilter(int first, int last);

} // namespace catalogue
