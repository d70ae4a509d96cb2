/*
 * Sorts files by extension alone and derives their colours and handling from that. A name passes
 * through pathExtension and upperExtension to classifyExtension, whose flags fileKindOf reduces to
 * one kind, and the kind then selects colours and the place a file opens in. The dialog filters
 * take a separate path: they compare the extension with a mask list and never look at the flags.
 * Both paths read one set of tables, built on first use and constant afterwards, in which the
 * position of some entries carries meaning.
 */
#include "catalogue/files/FileKinds.h"

#include <QLocale>

namespace catalogue {

const ExtensionTables& fileKindTables()
{
    static const ExtensionTables t = [] {
        ExtensionTables k;
        k.EXT_PICT_ARR = {"JPG", "JPE", "JPEG", "JP2", "TIFF", "TIF", "J2K", "BMP", "ICO",
                          "TGA", "PNG", "PSD",  "GIF", "WMF",  "HDP", "JXR", "WDP", "ICNS"};
        // MIDI music, which the player plays, follows the video entries.
        k.EXT_MULT_ARR = {"WAV", "WMA", "MP3", "AVI", "WMV", "MP4",
                          "MOV", "M4V", "FLV", "MPG", "MID", "RMI"};
        // Positions count here: DOC (13) to EML (23) are the documents and, within them, HTM (15)
        // to PHP (20) the web pages. classifyExtension tests these numbers, so an entry inserted
        // further up would shift both ranges.
        k.EXT_TEXT_ARR = {"TXT",   "RTF", "INI", "LOG", "BAT", "BAK", "DOS", "SYS",  "WRI",
                          "LST",   "URL", "MSG", "WPS", "DOC", "WDB", "HTM", "HTML", "SHTM",
                          "SHTML", "ASP", "PHP", "PDF", "XML", "EML", "DAT", "CDA",  "CSV"};
        k.EXT_DATA_ARR = {"CDS", "SDB"};
        // A pair's position is its filter number, as fileMatchesFilter and dialogFilter use it.
        // "All Files" has to stay at 17, the value of TOTAL_FILTERS.
        const std::pair<const char*, const char*> pairs[] = {
            {"JPEG and JPEG2000 (JPG, JP2 and J2K)", "*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2"},
            {"TIFF Formats", "*.TIFF;*.TIF"},
            {"BMP Formats", "*.BMP"},
            {"Icons and Cursors", "*.ICO;*.ICNS"},
            {"Portable Network Graphics Format", "*.PNG"},
            {"PhotoShop Format (PSD) and TGA", "*.PSD;*.TGA"},
            {"Microsoft Media Format (WMF)", "*.WMF"},
            {"Graphic Interchange Format (GIF)", "*.GIF"},
            {"All Picture Files", "*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2;*.TIFF;*.TIF;*.BMP;*.ICO;*.ICNS;"
                                  "*.PNG;*.PSD;*.WMF;*.GIF;*.TGA"},
            {"Wave Files", "*.WAV"},
            {"Music Files", "*.WMA;*.MP3"},
            {"Video Files", "*.AVI;*.WMV;*.MP4;*.MPG;*.MOV;*.M4V;*.FLV"},
            {"Multimedia Files", "*.WAV;*.WMA;*.MP3;*.AVI;*.WMV;*.MP4;*.MPG;*.MOV;*.M4V;*.FLV"},
            {"Text Files", "*.TXT;*.RTF;*.INI;*.LOG;*.BAT;*.BAK;*.DOS;*.SYS;*.WRI;*.LST;*.URL;"
                           "*.MSG;*.RTE"},
            {"Document Files", "*.DOC;*.WDB;*.HTM;*.HTML;*.SHTM;*.SHTML;*.ASP;*.PHP;*.PDF;*.XML;"
                               "*.EML;*.DAT;*.CSV;*.CDA"},
            {"Document and Text Files",
             "*.TXT;*.RTF;*.INI;*.LOG;*.BAT;*.BAK;*.DOS;*.SYS;*.WRI;*.LST;*.URL;*.MSG;*.RTE;*.DOC;"
             "*.WDB;*.HTM;*.HTML;*.SHTM;*.SHTML;*.ASP;*.PHP;*.PDF;*.XML;*.EML;*.DAT;*.CSV"},
            {"Database Files: DataSnap, SQLite, MS Access, Firebird, Interbase Lite, dBase and "
             "Excel Database Files",
             "*.CDS;*.SDB"},
            {"All Files", "*.*"},
        };
        for (auto [label, mask] : pairs) {
            k.FILELABEL_ARR << QString::fromLatin1(label);
            k.FILEFILTR_ARR << QString::fromLatin1(mask);
        }
        return k;
    }();
    return t;
}

KindFlags classifyExtension(const QString& ext)
{
    KindFlags f;
    // Text without a leading dot, or a dot alone, keeps all flags false and so ends up as
    // FileKind::Other.
    if (!ext.startsWith(QLatin1Char('.')) || ext.size() < 2)
        return f;
    const QString bare = ext.mid(1);
    const ExtensionTables& t = fileKindTables();
    if (t.EXT_PICT_ARR.contains(bare)) {
        f.IMAGEFILE_FLG = true;
    } else if (const int i = t.EXT_MULT_ARR.indexOf(bare); i >= 0) {
        f.MEDIAFILE_FLG = true;
        // WAV (0) becomes music and sound, AVI (3) video, MID (10) music again.
        f.MUSICFILE_FLG = i <= 2 || i >= kFirstMidi;
        f.VIDEOFILE_FLG = !f.MUSICFILE_FLG;
        f.SOUNDFILE_FLG = i == 0;
    } else if (const int j = t.EXT_TEXT_ARR.indexOf(bare); j >= 0) {
        f.TEXTFILE_FLG = true;
        // PDF is at 21, so it is text and a document but no web page; TXT at 0 is text alone.
        f.DOCUMENT_FLG = j >= 13 && j <= 23;
        f.HTMLFILE_FLG = j >= 15 && j <= 20;
    } else if (t.EXT_DATA_ARR.contains(bare)) {
        f.DATABASE_FLG = true;
    }
    return f;
}

FileKind fileKindOf(const KindFlags& f)
{
    if (f.DATABASE_FLG)
        return FileKind::Database;
    // Has to come before the music test: a WAV file carries both flags and would otherwise be
    // reported as music.
    if (f.SOUNDFILE_FLG)
        return FileKind::Sound;
    if (f.MUSICFILE_FLG)
        return FileKind::Music;
    if (f.VIDEOFILE_FLG)
        return FileKind::Video;
    if (f.TEXTFILE_FLG)
        return FileKind::Text;
    if (f.IMAGEFILE_FLG)
        return FileKind::Picture;
    return FileKind::Other;
}

FileKind fileKindOfName(const QString& nameOrPath)
{
    // Upper case is required because the table lookups are case-sensitive; trimming lets "a.jpg "
    // with a trailing blank still match as ".JPG".
    return fileKindOf(classifyExtension(upperExtension(nameOrPath).trimmed()));
}

qint64& KindColours::of(FileKind kind)
{
    switch (kind) {
    case FileKind::Picture:
        return IMAGEFILE_CLR;
    case FileKind::Text:
        return TEXTFILE_CLR;
    case FileKind::Video:
        return VIDEOFILE_CLR;
    case FileKind::Music:
        return MUSICFILE_CLR;
    case FileKind::Sound:
        return SOUNDFILE_CLR;
    case FileKind::Database:
        return DATABASEFILE_CLR;
    case FileKind::Folder:
        return FOLDERTILE_CLR;
    case FileKind::Other:
        break;
    }
    return FOLDERTILEBK_CLR;
}

qint64 KindColours::of(FileKind kind) const
{
    // The cast lets both forms share one switch. The other form changes nothing itself, and the
    // colour leaves here by value, so a const object stays unmodified.
    return const_cast<KindColours*>(this)->of(kind);
}

quint32 tileBackground(FileKind kind, const KindColours& colours)
{
    // Folders are excluded because of() gives them the caption colour, which would make the
    // caption vanish into its own tile.
    const bool ownColour = kind != FileKind::Folder && kind != FileKind::Other;
    return static_cast<quint32>(ownColour ? colours.of(kind) : colours.FOLDERTILEBK_CLR);
}

quint32 treeTextColour(FileKind kind, const KindColours& colours)
{
    // of() would answer the tile background for unlisted files, so they are switched to the folder
    // colour here.
    return static_cast<quint32>(kind == FileKind::Other ? colours.FOLDERTILE_CLR
                                                        : colours.of(kind));
}

FileRoute routeOf(FileKind kind)
{
    switch (kind) {
    case FileKind::Picture:
        return FileRoute::Editor;
    case FileKind::Video:
    case FileKind::Music:
    case FileKind::Sound:
        return FileRoute::Player;
    case FileKind::Text:
        return FileRoute::Viewer;
    default:
        return FileRoute::None;
    }
}

QString pathExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // In "/a.b/c" the dot belongs to the folder, so the result is empty. The test for a negative
    // dot is needed on its own: with neither character present both positions are -1.
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot);
}

QString upperExtension(const QString& path)
{
    return QLocale().toUpper(pathExtension(path));
}

bool fileMatchesFilter(const QString& path, int k)
{
    const ExtensionTables& t = fileKindTables();
    // Answered before the extension is looked at, so files without one pass here and under no
    // other filter.
    if (k == TOTAL_FILTERS)
        return true;
    if (k < 0 || k >= t.FILEFILTR_ARR.size())
        return false;
    // Taken as written, not from upperExtension, so the locale has no influence on the filters.
    QString ext = pathExtension(path);
    for (QChar& c : ext) // ASCII only, as the masks are
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    if (ext.isEmpty())
        return false;
    // At most 26 patterns of a mask are compared. "Document and Text Files" has exactly 26, so one
    // more at its end would be ignored.
    const QStringList patterns = t.FILEFILTR_ARR[k].split(QLatin1Char(';')).mid(0, 26);
    for (const QString& p : patterns)
        if (p.mid(1) == ext)
            return true;
    return false;
}

QString dialogFilter(int first, int last)
{
    const ExtensionTables& t = fileKindTables();
    QStringList parts;
    // A last beyond the table is cut off and a last below first gives empty text, but first itself
    // must not be negative. Pairs 1 to 2 give "TIFF Formats|*.TIFF;*.TIF|BMP Formats|*.BMP".
    for (int i = first; i <= last && i < t.FILELABEL_ARR.size(); ++i)
        parts << t.FILELABEL_ARR[i] + QLatin1Char('|') + t.FILEFILTR_ARR[i];
    return parts.join(QLatin1Char('|'));
}

} // namespace catalogue
