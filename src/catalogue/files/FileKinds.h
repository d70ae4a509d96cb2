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
inline constexpr int LASTPICTURE = 18, LASTMEDIA = 12, LASTTEXT = 27, LASTDATA = 2;
// EXT_MULT_ARR: 0 to 2 music ("WAV" also sound), 3 to 9 video, from here on MIDI music.
inline constexpr int kFirstMidi = 10;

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

// What a tile or tree node stands for: one value per kind that has a colour of its own, plus
// folders and files of no listed kind. Text covers documents and web pages too.
enum class FileKind { Picture, Text, Video, Music, Sound, Database, Folder, Other };
inline constexpr int kFileKindCount = 8;

// The kind of a classified file. Flags come from one table only, so at most one of picture,
// media, text and table file is set; among media files sound wins over music, music and video
// over plain media. Every media extension is music or video, so no file has the generic media
// colour.
FileKind fileKindOf(const KindFlags& flags);
// The kind of a file by its name or path (extension upper-cased and trimmed).
FileKind fileKindOfName(const QString& nameOrPath);

// The colours of the kinds, 32-bit ARGB (QRgb) held in 64-bit numbers as the options store them.
struct KindColours {
    qint64 FOLDERTILEBK_CLR = 0xFFF0F8FF; // tile background of folders and of unlisted files
    qint64 FOLDERTILE_CLR = 0xFF696969;   // tile captions, folder names in the tree
    qint64 IMAGEFILE_CLR = 0xFF7FFFD4;
    qint64 TEXTFILE_CLR = 0xFFDEB887; // text and documents
    qint64 VIDEOFILE_CLR = 0xFF9400D3;
    qint64 MUSICFILE_CLR = 0xFFFF0000;
    qint64 SOUNDFILE_CLR = 0xFF9932CC;
    qint64 DATABASEFILE_CLR = 0xFFFF7F50;

    // The colour that stands for kind: folders have the folder colour, files of no listed kind
    // the tile background.
    qint64& of(FileKind kind);
    qint64 of(FileKind kind) const;
};

// The background of a tile of that kind: its kind colour for files of a listed kind, else the
// tile background.
quint32 tileBackground(FileKind kind, const KindColours& colours);
// The text colour of a tree node of that kind: its kind colour for files of a listed kind,
// else the folder colour.
quint32 treeTextColour(FileKind kind, const KindColours& colours);

// Where an opened file goes.
enum class FileRoute { Editor, Player, Viewer, None };
FileRoute routeOf(FileKind kind);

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
