// Operations that write the catalogue, killed at random moments: the editor's write-back into
// an album item and into a slide, the slide-show builder's Save, the received album and show
// merges, the cloud album download and the backup restore. After each kill every table passes
// SQLite's integrity check and holds its rows of before or of after the operation, and the next
// start leaves no temporary anywhere in the data folder.

#include "KillRuns.h"

#include "../../sharing/transfer/TransferFixture.h"
#include "catalogue/Catalogue.h"
#include "catalogue/backup/BackupTables.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/Paths.h"
#include "encryption/CatalogueKey.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "presentation/PictEdit.h"
#include "presentation/SldShow.h"
#include "sharing/cloud/AlbumDownload.h"
#include "support/FakeMainServices.h"

#include <QLineEdit>

#include <algorithm>
#include <random>

using namespace crashtest;
using platform::TClientDataSet;

namespace {

// A fixed time for the children. Rows of a killed run are compared with those of the full run, and
// a real clock would make finished rows differ by their dates.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30, 5));
constexpr int kKillRuns = 8;

// The same seed gives the same picture in every process, which the comparison of picture hashes
// relies on. The unsigned arithmetic wraps around by definition, and the shift by 8 leaves 24
// bits, one RGB colour.
QImage noise(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            img.setPixel(x, y, seed >> 8);
        }
    return img;
}

QString in(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// The columns are defined before the table is opened or created. A missing file is created, an
// existing one is opened with its rows, so parent and children can use the same helper.
void openTable(TClientDataSet& t, void (*define)(TClientDataSet&), const QString& path)
{
    define(t);
    t.SetFileName(path);
    if (QFileInfo::exists(path))
        t.Open();
    else
        t.CreateDataSet();
}

// Each row's picture gets its own seed: 12 items from seed 1 use seeds 1 to 12, so no two rows
// share a picture by design. The rows are posted first and saved together once at the end.
void addItems(TClientDataSet& items, const QString& album, int count, quint32 seed)
{
    for (int i = 0; i < count; ++i) {
        items.Append();
        items.FieldByName("MediaList").SetAsString(album);
        items.FieldByName("RecordType").SetAsString("P");
        items.FieldByName("Name").SetAsString(QStringLiteral("photo%1.jpg").arg(i));
        items.FieldByName("Path").SetAsString(QStringLiteral("/photos/photo%1.jpg").arg(i));
        items.FieldByName("Image").SetAsImage(noise(320, 240, seed + quint32(i)));
        items.Post();
    }
    items.SaveToFile();
}

void addSlides(TClientDataSet& slides, const QString& show, int count, quint32 seed)
{
    for (int i = 0; i < count; ++i) {
        slides.Append();
        slides.FieldByName("Name").SetAsString(show);
        slides.FieldByName("Path").SetAsString(QStringLiteral("/photos/s%1.jpg").arg(i));
        slides.FieldByName("TranTime").SetAsString("3");
        slides.FieldByName("TranEffect").SetAsString("Fade");
        slides.FieldByName("Type").SetAsString("jpg");
        slides.FieldByName("Image").SetAsImage(noise(320, 240, seed + quint32(i)));
        slides.Post();
    }
    slides.SaveToFile();
}

// The rows of before or of after, per table; a download may also stop between two photos,
// each saved whole, so its item table may hold the rows before and some of the new ones.
void expectOldOrNew(const TableTexts& before, const TableTexts& after, const TableTexts& now,
                    bool photoByPhoto)
{
    // Names from all three sides are checked, so a table that appears or vanishes is not missed.
    // value() gives an empty text for a missing table, which makes no file and a table without
    // rows equal.
    QStringList names = before.keys() + after.keys() + now.keys();
    names.removeDuplicates();
    for (const QString& name : names) {
        const QString n = now.value(name), b = before.value(name), a = after.value(name);
        if (n == b || n == a)
            continue;
        // rowsOf writes one line per row, so rows can be compared as lines. With A, B before and
        // A, B, C, D after, the rows A, B, C pass. A, C fail because B was lost, and a row found
        // on neither side fails as half written.
        if (photoByPhoto) {
            const QStringList rows = n.split('\n', Qt::SkipEmptyParts);
            const QStringList known = (b + a).split('\n', Qt::SkipEmptyParts);
            bool whole = true;
            for (const QString& row : b.split('\n', Qt::SkipEmptyParts))
                whole = whole && rows.contains(row);
            for (const QString& row : rows)
                whole = whole && known.contains(row);
            if (whole)
                continue;
        }
        ADD_FAILURE() << name.toStdString() << " holds neither its rows of before nor of after:\n"
                      << n.left(2000).toStdString();
    }
}

// Runs the operation once to its end, then kKillRuns times killed at a random moment of it
// (a few more when none of those landed).
void killAtRandom(const QString& op, const QString& prepared, bool photoByPhoto = false)
{
    const TableTexts before = tableTexts(prepared);
    qmtest::DataFolder whole;
    const QString done = in(whole.path(), "d");
    copyFolder(prepared, done);
    // This run without a kill supplies two things: the rows that count as "after" and the length
    // of time from which the kill moments are drawn.
    const ChildRun full = runChild(op, done, -1);
    const TableTexts after = tableTexts(done);
    // An operation that changes nothing would pass each comparison below, so the kills would prove
    // nothing.
    ASSERT_NE(before, after) << "the operation changed no table";

    // A new seed each time, printed with any failure. Putting it in here draws the same sequence
    // again, though the moments also scale with the measured time of the full run.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int landed = 0;
    // A loaded machine may run the measured run slower than the killed ones: when no kill has
    // landed, the later runs draw their moment from an ever earlier part of the run.
    for (int i = 0; i < kKillRuns || (landed == 0 && i < 2 * kKillRuns); ++i) {
        // The first 8 runs, i = 0 to 7, draw from the whole time. If none landed, i = 8 halves the
        // range and i = 15 divides it by 256: a run of 256000 us gives 0 to 128000 and at last 0
        // to 1000.
        const int shrink = std::max(0, i - kKillRuns + 1);
        // When the full run gave no time, readyToEndUs is 0 and the range is 0 to 0, which is
        // still valid.
        std::uniform_int_distribution<qint64> moment(0, full.readyToEndUs >> shrink);
        // Each kill gets a fresh copy of the prepared folder, so what one kill leaves cannot
        // influence the next.
        qmtest::DataFolder run;
        const QString folder = in(run.path(), "d");
        copyFolder(prepared, folder);
        const qint64 at = moment(random);
        SCOPED_TRACE("killed " + std::to_string(at) + " us after ready");
        landed += runChild(op, folder, at).killed;
        // The order matters. Integrity is checked on the files before startOn touches them.
        // Leftovers and rows are checked after it, because the start removes temporaries and can
        // undo a change of several tables that was cut off.
        EXPECT_EQ(damagedTables(folder).join('\n').toStdString(), "");
        startOn(folder);
        EXPECT_EQ(hiddenLeftovers(folder).join('\n').toStdString(), "");
        expectOldOrNew(before, after, tableTexts(folder), photoByPhoto);
    }
    // If each child ended before its kill, the checks above only saw finished operations.
    EXPECT_GT(landed, 0) << "no kill landed before the operation ended";
}

// --- what the children do, each on the folder it is given ---

// The editor alone over the catalogue of the folder, with the slide table of its show.
struct EditorChild {
    // The editor is built on state, main and cat, and its SlideTable hook captures this. Members
    // are destroyed in reverse order, so it has to stay declared after them to go first.
    QString folder = childFolder();
    catalogue::SharedState state;
    qmtest::FakeMainServices main;
    catalogue::Catalogue cat{std::make_unique<encryption::BuildKeyring>()};
    std::unique_ptr<TPictEdit1> editor;

    EditorChild()
    {
        catalogue::setStartPaths(state.paths, folder, in(folder, "styles"), in(folder, "icons"));
        openTable(cat.ClientDataSet1, catalogue::defineMediaItemTable, in(folder, "MediaD.cds"));
        openTable(cat.Slides, catalogue::defineSlideTable,
                  catalogue::showFilePath(folder, QLatin1String(catalogue::kSlideFile)));
        editor = std::make_unique<TPictEdit1>(state, main, cat.ClientDataSet1);
        editor->SlideTable = [this] { return &cat.Slides; };
        // A picture of another size and seed than the stored ones, so that writing it back changes
        // the row.
        editor->Image1->setImage(noise(1024, 768, 99));
    }
};

TEST(CrashChild, DISABLED_WriteBackToAlbumItem)
{
    EditorChild c;
    c.editor->FRMALBUM_FLG = true;
    // The name must be that of the album the parent test fills, just as "Summer" must be for the
    // slide below.
    c.editor->FRMALBUM = "Trip";
    c.editor->FRMTAG = 7;
    // Said only once the tables are open and the editor is set, so the kill time falls in the
    // operation and not in the preparation.
    sayReady();
    c.editor->SaveToAlbumItem();
}

TEST(CrashChild, DISABLED_WriteBackToSlide)
{
    EditorChild c;
    c.editor->FRMSLS_FLG = true;
    c.editor->FRMSLS = "Summer";
    c.editor->FRMTAG = 5;
    sayReady();
    c.editor->SaveToSlide();
}

TEST(CrashChild, DISABLED_BuilderSave)
{
    const QString folder = childFolder();
    catalogue::SharedState state;
    catalogue::setStartPaths(state.paths, folder, in(folder, "styles"), in(folder, "icons"));
    qmtest::FakeMainServices main;
    catalogue::Catalogue cat{std::make_unique<encryption::BuildKeyring>()};
    // Dialogs are scripted here, as nobody is there to answer a message box in the child.
    platform::ui::ScopedDialogs dialogs;
    TSldShow1 builder(
        {state, main, cat, [] { return QStringList(); }, [] { return false; }, [](qint64) {}});
    // The builder takes its time from this hook, so the full run and the killed runs save the same
    // dates.
    builder.Now = [] { return kNow; };
    builder.show();
    builder.Edit11->setText("Autumn");
    builder.Edit12->setText("Leaves and rain");
    sayReady();
    builder.TSSaveBtnClick();
    // Closing comes after "ready" too, so a kill may also land while the window closes.
    builder.close();
}

TEST(CrashChild, DISABLED_ReceivedAlbumMerge)
{
    const QString folder = childFolder();
    TClientDataSet items, headers;
    openTable(items, catalogue::defineMediaItemTable, in(folder, "MediaD.cds"));
    openTable(headers, catalogue::defineMediaHeaderTable, in(folder, "MediaH.cds"));
    catalogue::copies::CopyTables copies;
    sayReady();
    sharing::transfer::MergeReceivedAlbum(items, headers, copies, in(folder, "ImportFiles/"), kNow);
}

TEST(CrashChild, DISABLED_ReceivedShowMerge)
{
    const QString folder = childFolder();
    TClientDataSet slides, sounds, showHeaders;
    openTable(slides, catalogue::defineSlideTable, in(folder, "SlideShows.cds"));
    openTable(sounds, catalogue::defineSoundTable, in(folder, "SlideShowsAUD.cds"));
    openTable(showHeaders, catalogue::defineShowHeaderTable, in(folder, "SlideShowsHDR.cds"));
    catalogue::copies::CopyTables copies;
    // Read before "ready", so that no kill falls in this test's own preparation.
    const QString rest = QString::fromUtf8(qmtest::readAll(in(folder, "rest.txt")));
    sayReady();
    sharing::transfer::MergeReceivedShow(rest, slides, sounds, showHeaders, copies,
                                         in(folder, "ImportFiles/"), kNow);
}

TEST(CrashChild, DISABLED_CloudAlbumDownload)
{
    const QString folder = childFolder();
    TClientDataSet items, headers;
    openTable(items, catalogue::defineMediaItemTable, in(folder, "MediaD.cds"));
    openTable(headers, catalogue::defineMediaHeaderTable, in(folder, "MediaH.cds"));
    sharing::cloud::AlbumDownloadInput input;
    input.albumTitle = "Coast";
    input.folder = in(folder, "DownldFiles/");
    input.group = "Family";
    input.now = kNow;
    for (int i = 0; i < 6; ++i)
        input.photos.push_back(
            {QStringLiteral("coast%1.jpg").arg(i), QStringLiteral("Day %1").arg(i)});
    // Pictures are made here instead of being fetched from a service. Photo i uses seed 40 + i, so
    // each run saves the same six pictures and their hashes can be compared.
    input.fetch = [](int i) {
        return platform::cloud::FetchedPicture{noise(800, 600, 40 + quint32(i)), {}};
    };
    sayReady();
    const auto result = sharing::cloud::downloadAlbumItems(items, input);
    // A shortfall leaves the test here with a failure, so the child exits with an error, which
    // runChild reports for the full run.
    ASSERT_EQ(result.saved, 6);
    // The header follows the photos, so a kill between the two leaves new items and an old header
    // table. That passes, since each table is judged by itself.
    sharing::cloud::addAlbumHeader(headers, input.albumTitle, kNow);
}

TEST(CrashChild, DISABLED_Restore)
{
    const QString folder = childFolder();
    TClientDataSet items, headers;
    openTable(items, catalogue::defineMediaItemTable, in(folder, "MediaD.cds"));
    openTable(headers, catalogue::defineMediaHeaderTable, in(folder, "MediaH.cds"));
    // The list holds pointers to the two open tables, so they have to outlive the restore. The
    // callback passed below returns true for any text.
    std::vector<catalogue::BackupTable> tables{
        {&items, in(folder, "MediaD.cds"), "MediaD.CDS", "MediaD.CDS", {}, true},
        {&headers, in(folder, "MediaH.cds"), "MediaH.CDS", "MediaH.CDS", {}, true},
    };
    sayReady();
    catalogue::RestoreTables(in(folder, "Backup"), tables, [](const QString&) { return true; });
}

// --- the runs ---

class OperationCrash : public ::testing::Test {
protected:
    // A fresh folder for each test. killAtRandom only reads it and works on copies, so one
    // preparation can serve several operations.
    qmtest::DataFolder prepared;
    QString file(const QString& name) const { return prepared.file(name); }
};

TEST_F(OperationCrash, EditorWriteBackIntoAnAlbumItemAndASlide)
{
    {
        // The tables live in an inner block so that they are gone before killAtRandom reads and
        // copies their files.
        TClientDataSet items, slides;
        openTable(items, catalogue::defineMediaItemTable, file("MediaD.cds"));
        addItems(items, "Trip", 12, 1);
        QDir().mkpath(file(catalogue::kShowFolder));
        openTable(slides, catalogue::defineSlideTable,
                  catalogue::showFilePath(prepared.path(), QLatin1String(catalogue::kSlideFile)));
        addSlides(slides, "Summer", 8, 2);
    }
    killAtRandom("WriteBackToAlbumItem", prepared.path());
    killAtRandom("WriteBackToSlide", prepared.path());
}

TEST_F(OperationCrash, TheBuildersSave)
{
    {
        QDir().mkpath(file(catalogue::kShowFolder));
        TClientDataSet slides;
        openTable(slides, catalogue::defineSlideTable,
                  catalogue::showFilePath(prepared.path(), QLatin1String(catalogue::kSlideFile)));
        // The table already has a show when the builder saves "Autumn", so the kills act on a
        // table with rows to lose.
        addSlides(slides, "Summer", 8, 3);
    }
    killAtRandom("BuilderSave", prepared.path());
}

TEST_F(OperationCrash, TheReceivedAlbumAndShowMerges)
{
    transfertest::Side sender, receiver;
    addItems(sender.items, "Walks", 16, 4);
    // The receiver starts with an album of its own, whose rows must come through a killed merge as
    // well.
    addItems(receiver.items, "Mine", 4, 5);
    const QString album = sharing::transfer::buildAlbumTransfer(sender.items, sender.copies,
                                                                sender.exportFolder(), "Walks");
    ASSERT_TRUE(
        transfertest::deliver(
            receiver, sharing::transfer::fileResourceName('A', "Walks", "Vimbrel8App1:3"), album)
            .error.isEmpty());
    addSlides(sender.slides, "Summer", 12, 6);
    const QString show = sharing::transfer::buildShowTransfer(
        sender.slides, sender.sounds, sender.copies, sender.exportFolder(), "Summer");
    // The receiver's tables are closed before its folder is copied, so the copies are taken from
    // files that no table here holds open.
    for (TClientDataSet* t : {&receiver.items, &receiver.headers, &receiver.slides,
                              &receiver.sounds, &receiver.showHeaders})
        t->Close();
    // Taken between the two deliveries: this copy has the album's package, while the one made
    // further down also has the show's.
    copyFolder(receiver.folder.path(), file("album"));

    const auto stored = transfertest::deliver(
        receiver, sharing::transfer::fileResourceName('S', "Summer", "Vimbrel8App1:3"), show);
    ASSERT_TRUE(stored.error.isEmpty());
    copyFolder(receiver.folder.path(), file("show"));
    // A child is given nothing but a folder, so the text deliver returned for the show travels as
    // a file inside it. The name must match the one DISABLED_ReceivedShowMerge reads.
    QFile rest(file("show/rest.txt"));
    ASSERT_TRUE(rest.open(QIODevice::WriteOnly));
    rest.write(stored.rest.toUtf8());
    rest.close();

    killAtRandom("ReceivedAlbumMerge", file("album"));
    killAtRandom("ReceivedShowMerge", file("show"));
}

TEST_F(OperationCrash, TheCloudAlbumDownloadKeepsEveryPhotoWhole)
{
    {
        TClientDataSet items;
        openTable(items, catalogue::defineMediaItemTable, file("MediaD.cds"));
        addItems(items, "Mine", 4, 7);
        QDir().mkpath(file("DownldFiles"));
    }
    // The download saves photo by photo, so a killed run may hold, say, the 4 old rows and 3 of
    // the 6 new ones. The flag allows this; without it only 4 or 10 rows would pass.
    killAtRandom("CloudAlbumDownload", prepared.path(), true);
}

TEST_F(OperationCrash, TheBackupRestore)
{
    {
        TClientDataSet items, headers;
        openTable(items, catalogue::defineMediaItemTable, file("MediaD.cds"));
        addItems(items, "Now", 10, 8);
        openTable(headers, catalogue::defineMediaHeaderTable, file("MediaH.cds"));
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString("Now");
        headers.Post();
        headers.SaveToFile();
    }
    {
        // The backup has other rows than the catalogue: 14 of "Then" against 10 of "Now". After a
        // kill the item table must hold one set or the other, and a mixture fails. The upper-case
        // endings match the names in the child's table list.
        QDir().mkpath(file("Backup"));
        TClientDataSet items, headers;
        openTable(items, catalogue::defineMediaItemTable, file("Backup/MediaD.CDS"));
        addItems(items, "Then", 14, 9);
        openTable(headers, catalogue::defineMediaHeaderTable, file("Backup/MediaH.CDS"));
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString("Then");
        headers.Post();
        headers.SaveToFile();
    }
    killAtRandom("Restore", prepared.path());
}

} // namespace
