/*
 * Checks the start-up work on the shared state, first building the folder paths and then making
 * folders and placing icons on disk, and how a chosen file is recorded and classified.
 * setStartPaths only fills the path record; the folder and icon functions then act on the paths it
 * holds, so those must be set first. Failures on disk arrive as a FileError that names the path
 * concerned.
 */
#include "catalogue/state/SharedState.h"

#include "platform/os/AtomicFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace catalogue;

TEST(SharedState, StartPathsAreBuiltFromTheDataFolder)
{
    PathState p;
    // The folders are passed without a closing slash and most results gain one. STRTFLDRPATH stays
    // as given, and STARTPATH is the parent: "/home/ann/Quillmere" gives "/home/ann/".
    setStartPaths(p, "/home/ann/Quillmere", "/res/styles", "/res/icons");
    EXPECT_EQ(p.IMPORT_FOLDER, "/home/ann/Quillmere/ImportFiles/");
    EXPECT_EQ(p.EXPORT_FOLDER, "/home/ann/Quillmere/ExportFiles/");
    EXPECT_EQ(p.WKDWNLD_PATH, "/home/ann/Quillmere/DownldFiles/");
    EXPECT_EQ(p.SAVETOTRAN_FOLDER, p.IMPORT_FOLDER);
    EXPECT_EQ(p.STRTFLDRPATH, "/home/ann/Quillmere");
    EXPECT_EQ(p.STARTPATH, "/home/ann/");
    EXPECT_EQ(p.STYLE_PATH, "/res/styles/");
    EXPECT_EQ(p.BMP_PATH, "/res/icons/");
    EXPECT_EQ(p.SETFOLDER, "/");
}

TEST(SharedState, WorkingFoldersAreMadeInOrderAndAFileInTheWayStopsThem)
{
    qmtest::DataFolder dir;
    PathState p;
    p.ROOTPATH = dir.path();
    createWorkingFolders(p);
    for (const QString& name : workingFolders())
        EXPECT_TRUE(QFileInfo(dir.file(name)).isDir()) << name.toStdString();
    createWorkingFolders(p); // folders already there are fine

    // A plain file takes the place of one folder in the middle of the list, so the checks after
    // the catch show what was made before the failure and that nothing followed it.
    qmtest::DataFolder blocked;
    blocked.write("Temp", "a file, not a folder");
    p.ROOTPATH = blocked.path();
    try {
        createWorkingFolders(p);
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL() << "a file where a folder should be was accepted";
    } catch (const platform::os::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(blocked.file("Temp"))) << e.what();
    }
    EXPECT_TRUE(QFileInfo(blocked.file("EMailAttm")).isDir()); // made before it
    EXPECT_TRUE(QFileInfo(blocked.file("Temp")).isFile());     // left as it was
    EXPECT_FALSE(QFileInfo::exists(blocked.file("SlideShow")));
}

TEST(SharedState, TheDataFolderGetsTheMissingIconsAndKeepsItsOwn)
{
    qmtest::DataFolder shipped;
    for (const QString& name : dataIcons())
        shipped.write("icons/" + name, "shipped " + name.toUtf8());
    qmtest::DataFolder dir;
    PathState p;
    setStartPaths(p, dir.path(), shipped.file("styles"), shipped.file("icons"));
    // Written before the icons are placed, to show that a file already there is not replaced.
    dir.write("Bmps/Music.png", "the user's own");
    placeDataIcons(p);
    EXPECT_EQ(qmtest::readAll(dataIconPath(p, "Photos.png")), "shipped Photos.png");
    EXPECT_EQ(qmtest::readAll(dataIconPath(p, "SlideShow.png")), "shipped SlideShow.png");
    EXPECT_EQ(qmtest::readAll(dataIconPath(p, "Music.png")), "the user's own");
    EXPECT_EQ(dataIconPath(p, "Music.png"), dir.path() + "/Bmps/Music.png");
    // Hidden files are counted too, so a temporary file left behind by the copying would make this
    // more than 3.
    EXPECT_EQ(QDir(dir.file("Bmps")).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A lost icon comes back; the others stay as they are.
    QFile::remove(dataIconPath(p, "Photos.png"));
    placeDataIcons(p);
    EXPECT_EQ(qmtest::readAll(dataIconPath(p, "Photos.png")), "shipped Photos.png");
    EXPECT_EQ(qmtest::readAll(dataIconPath(p, "Music.png")), "the user's own");
}

TEST(SharedState, AFileNamedLikeTheIconFolderOrAMissingShippedIconIsAClearError)
{
    qmtest::DataFolder dir;
    PathState p;
    // The shipped icon folder does not exist, yet the first error must name Bmps: the target
    // folder is dealt with before any icon is read.
    setStartPaths(p, dir.path(), dir.file("styles"), dir.file("nothing"));
    dir.write("Bmps", "a file, not a folder");
    try {
        placeDataIcons(p);
        FAIL() << "a file where the icon folder should be was accepted";
    } catch (const platform::os::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(dir.file("Bmps"))) << e.what();
    }
    EXPECT_EQ(qmtest::readAll(dir.file("Bmps")), "a file, not a folder");

    // With the blocking file gone, the second call gets as far as the missing source icon.
    QFile::remove(dir.file("Bmps"));
    try {
        placeDataIcons(p);
        FAIL() << "an icon that does not ship was accepted";
    } catch (const platform::os::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(dir.file("nothing/Photos.png")))
            << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(dataIconPath(p, "Photos.png")));
}

TEST(SharedState, ADiskFileBecomesCurrentWithoutAnAlbumOrSlideOrigin)
{
    SharedState s;
    // Both origin flags start as true and are not set again, so it is the first case that proves
    // they are cleared.
    s.current.FRMALBUM_FLG = true;
    s.current.FRMSLS_FLG = true;
    const struct {
        QString path, name;
    } cases[] = {{"/p/a.jpg", "a.jpg"}, {"a.jpg", "a.jpg"}, {"/p/", ""}};
    // The name is what follows the last slash: the whole path if there is none, and empty for
    // "/p/".
    for (const auto& c : cases) {
        selectDiskFile(s, c.path);
        EXPECT_EQ(s.current.CURRFILE_PATH, c.path);
        EXPECT_EQ(s.current.CURRFILE_NAME, c.name) << c.path.toStdString();
        EXPECT_FALSE(s.current.FRMALBUM_FLG);
        EXPECT_FALSE(s.current.FRMSLS_FLG);
    }
}

TEST(SharedState, ClassifyingAFileReplacesEveryKindFlag)
{
    SharedState s;
    // A .wav file sets two flags at once, which gives the next call more than one to clear.
    classifyFile(s, "/m/song.wav");
    EXPECT_TRUE(s.kinds.MUSICFILE_FLG);
    EXPECT_TRUE(s.kinds.SOUNDFILE_FLG);
    classifyFile(s, "/x/README"); // no extension: no kind, nothing left from the song
    EXPECT_FALSE(s.kinds.any());
    classifyFile(s, "/p/photo.jpg");
    EXPECT_TRUE(s.kinds.IMAGEFILE_FLG);
    EXPECT_FALSE(s.kinds.MEDIAFILE_FLG);
}
