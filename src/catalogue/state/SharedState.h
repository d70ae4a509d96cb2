#pragma once

// The state all windows share, grouped by what it is about; member names are the program's
// field names. The main window owns one instance; other windows and tabs take a reference.
// No widgets here, so the logic that reads or changes it is tested without a window.

#include "catalogue/files/FileKinds.h"

#include <QString>
#include <QStringList>

namespace catalogue {

// Data folder, the folders and paths built from it, and the folders the Select tab shows.
struct PathState {
    QString ROOTPATH;
    QString FILE_DELIM = QStringLiteral("/");
    QChar FILE_DELIM2 = QLatin1Char('/');
    QString IMPORT_FOLDER, EXPORT_FOLDER, SAVETOTRAN_FOLDER, WKDWNLD_PATH;
    QString BMP_PATH, STYLE_PATH;
    QString STRTFLDRPATH, STARTPATH, SETFOLDER, PARENTDIR, WKDRV;
    QString DWNLDPICTPATH;
};

// The current file and where it came from.
struct CurrentFile {
    QString CURRFILE_PATH, CURRFILE_NAME;
    QString CURRENT_LIST = QStringLiteral("Photo Album 1");
    QString CURRENT_LISTTYPE = QStringLiteral("Photo");
    int CURRENT_TAG = 0;
    bool FRMALBUM_FLG = false, FRMSLS_FLG = false;
};

// The kind colours and the colour being edited on the Options tab.
struct ColourState : KindColours {
    qint64 PICKCOLOR = 0;
};

// Counters for default list and slide-show names.
struct Counters {
    qint64 PHOTOALMB_CTR = 0, VIDEOLIST_CTR = 0, MUSICLIST_CTR = 0, TEXTLIST_CTR = 0;
    qint64 SLIDESHOW_CTR = 1;
};

struct WindowBounds {
    int WINLEFT = 0, WINTOP = 0, WINHEIGHT = 0, WINWIDTH = 0;
};

// Which window asked for help, and whether the help window exists.
struct HelpFlags {
    bool FRMEDITPRNT_FLG = false, FRMPRNTPRNT_FLG = false, FRMSLSHLP_FLG = false,
         FRMEMLSET_FLG = false, FRMEMLADDR_FLG = false, ABOUTWIN_FLG = false;
    bool HELPWIN_FLG = false;
};

// Settings kept in the options table, and the platform flag.
struct OptionFlags {
    bool MAC_FLG = true;
    bool ENCRPTDATA_FLG = false, USEIMGPATH_FLG = false, AUTODISPEDIT_FLG = false,
         QKSTRTNO_FLG = false;
    QString STYLE_NAME;
    int STYLE_INDEX = 0;
    int TRANS_TIME = 0;
    QString IPUSER_NAME;
    int NUMEMAIL_READ = 10;
};

// Modes of the Organize and Distribute tabs and the folder prompts answered in this run.
struct TabState {
    bool DETAIL_FLG = false;
    bool ADDORGHEADR_FLG = false; // New asks the header window for a new list
    QString DSTMODE = QStringLiteral("C");
    bool MACPICTDLG_FLG = false, MACDWNLDLG_FLG = false, MACMUSCDLG_FLG = false,
         MACMOVIDLG_FLG = false;
};

// Mail, package and local-network state.
struct MailState {
    bool AUTOFILLEM_FLG = false;
    QString FROM_EMAIL;
    QString EMAIL_MODE = QStringLiteral("R");
    QString REPLYFORWRD_FLG, SELECT_EMAILADDR, CMBIMPEXP_FLG;
    QString TETHAPPOROF_TXT = QStringLiteral("GlimmoraApp1");
    QString WKUSER;
    bool WKCONNECTED_FLG = false, FRMEXPORT_FLG = false;
    // The chosen mail account; the passwords live in memory only.
    QString EM_POPSERVER, EM_POPACCOUNT, EM_POPPASSWORD, EM_SMTPSERVER, EM_SMTPACCOUNT,
        EM_SMTPPASSWORD;
    int EM_POPPORT = 0, EM_SMTPPORT = 0, EM_SMTPTYPE = 0;
};

// HTML page options and counters.
struct HtmlPageState {
    QString HPWIDTH = QStringLiteral("100"), HPHEIGHT = QStringLiteral("80");
    bool HTMLUSE_FLG = true, HTMLASPECT_FLG = false, HTMLZIP_FLG = false;
    QString HTML_PATH, TOPATH, PAGE_TITLE, PAGE_NAME;
    int HTMLPAGE_COUNT = 0, FIRST_PAGE = 0, LAST_PAGE = 0, CUR_PAGE = 0, TOTAL_PICS = 0,
        PICSPER_PAGE = 0, PICSPERROW = 0, PICSPERCOL = 0, BGNPICTCNT = 0, ENDPICTCNT = 0,
        ZIPHTML_CTN = 0;
};

struct SharedState {
    PathState paths;
    CurrentFile current;
    KindFlags kinds; // of the last classified file
    ColourState colours;
    Counters counters;
    WindowBounds bounds;
    HelpFlags help;
    OptionFlags options;
    TabState tabs;
    MailState mail;
    HtmlPageState html;
};

// The working folders under the data folder, in the order they are made.
const QStringList& workingFolders();

// Sets the data folder and every path built from it; the Select tab starts at the root until
// the options give the start folder.
void setStartPaths(PathState& p, const QString& root, const QString& stylesFolder,
                   const QString& iconsFolder);

// Makes each missing working folder under ROOTPATH. Throws platform::os::FileError naming the
// first folder that cannot be made (for example a file of that name is in the way); folders
// made before it stay.
void createWorkingFolders(const PathState& p);

// The icons the data folder's "Bmps" folder holds for the package and show trees.
const QStringList& dataIcons();
// ROOTPATH + "/Bmps/" + name.
QString dataIconPath(const PathState& p, const QString& name);
// Makes the "Bmps" folder under ROOTPATH when missing and puts each missing icon there from the
// shipped icons (BMP_PATH); an icon already there, the user's own perhaps, is kept. Throws
// platform::os::FileError like createWorkingFolders, or when an icon cannot be put in place.
void placeDataIcons(const PathState& p);

// Makes a file from disk the current file: its path, its name, and no album or slide origin.
void selectDiskFile(SharedState& s, const QString& path);

// Sets the kind flags from the file's extension; a file without one is of no kind.
void classifyFile(SharedState& s, const QString& path);

} // namespace catalogue
