/*
 * Fills a small catalogue, turns an album or a show into package entries with albumEntries and
 * showEntries, and has createPackage write them out. The results are then read back from disk,
 * through fresh tables with the copy layouts and through the unzip and sqlite3 programs, so what
 * is checked is the files and not what createPackage still holds. Tests that write a package call
 * saveAll before it, except the one where the name is refused.
 */
#include "PackageFixture.h"

#include "platform/os/Error.h"
#include "sharing/packages/PackageExport.h"

#include <QBuffer>
#include <QFileInfo>

using namespace sharing::packages;
namespace cp = catalogue::copies;

namespace {

// Names of the zip's members, one per line from unzip -Z1 in the order the archive holds them, so
// comparing the lists checks the order too. Skipping empty parts drops the one after the last line
// break.
QStringList zipNames(const QString& zip)
{
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram("unzip", {"-Z1", zip}, &out), 0);
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(PackageFixture, AlbumEntriesListPhotoItemsAndRestoreTheFilter)
{
    const int id = addHeader("Beach");
    addItem("Beach", "a");
    addItem("Beach", "b");
    // A row of another kind in the same album: only the two "P" rows may come back as children.
    addItem("Beach", "song", "M");
    addItem("Hills", "c");
    // The filter shows another album when albumEntries is called, so it has to look past this
    // filter and then put it back.
    items.SetFilter(platform::FilterText("MediaList", "Hills"));
    const auto top = albumEntries(cat, "Beach");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->entry.id, id);
    ASSERT_EQ(top->children.size(), 2u);
    // The caption joins Name and LastUpdated: "a" and "12/1/26 9:00 AM" give "a - 12/1/26 9:00
    // AM". The tag is the full Path, with the blank that addItem puts after the last slash.
    EXPECT_EQ(top->children[0].caption, "a - 12/1/26 9:00 AM");
    EXPECT_EQ(top->children[0].tag, "/photos/trips/ a.jpg");
    EXPECT_FALSE(top->children[0].picture.isEmpty());
    EXPECT_EQ(items.Filter(), platform::FilterText("MediaList", "Hills"));
    EXPECT_FALSE(albumEntries(cat, "Nowhere"));
}

TEST_F(PackageFixture, AShowWithThreeSoundsExportsOneAndARemovedItemIsLeftOut)
{
    addHeader("Beach");
    addItem("Beach", "a");
    addItem("Beach", "b");
    addItem("Beach", "c");
    // The sounds are added as m3, m2, m1, so the first by path is the last one added. A pick by
    // order of adding would give m3 and fail the tag check below.
    addShow("Trip", 2, 3);
    saveAll();
    auto album = *albumEntries(cat, "Beach");
    album.children.erase(album.children.begin() + 1); // "b" removed from the tree
    const auto show = *showEntries(cat, "Trip");
    ASSERT_EQ(show.children.size(), 3u); // two slides and the first sound by path
    EXPECT_EQ(show.children[2].kind, EntryKind::Sound);
    EXPECT_EQ(show.children[2].tag, "/music/m1.mp3");
    EXPECT_EQ(slides.Filter(), "");

    createPackage(copies, cat, exportFolder(), "PKG1", {album, show});
    const PackageFiles f = PackageFiles::of(exportFolder() + "PKG1/", "PKG1");
    EXPECT_EQ(rowsOf(f.albHdr, cp::albumHeaderCopyLayout()), 1);
    EXPECT_EQ(rowsOf(f.slsAud, cp::soundCopyLayout()), 1);
    EXPECT_EQ(rowsOf(f.slsDtl, cp::slideCopyLayout()), 2);
    // The item rows show what the export changes: "/photos/trips/ a.jpg" becomes "a.jpg", without
    // folder and blank, Priority "High" is emptied, and LinkName carries the album's name.
    platform::TClientDataSet dtl;
    dtl.SetFieldDefs(cp::albumItemCopyLayout());
    dtl.SetFileName(f.albDtl);
    dtl.Open();
    ASSERT_EQ(dtl.RecordCount(), 2);
    QStringList names;
    for (dtl.First(); !dtl.Eof(); dtl.Next()) {
        names << dtl.FieldByName("Name").AsString();
        EXPECT_EQ(dtl.FieldByName("LinkName").AsString(), "Beach");
        EXPECT_EQ(dtl.FieldByName("Priority").AsString(), "");
        EXPECT_EQ(dtl.FieldByName("Path").AsString(), dtl.FieldByName("Name").AsString() + ".jpg");
        EXPECT_FALSE(dtl.FieldByName("Image").AsBytes().isEmpty());
    }
    EXPECT_EQ(names, (QStringList{"a", "c"}));
    EXPECT_EQ(zipNames(f.zip), (QStringList{"PKG1_ALBHDR.cds", "PKG1_ALBDTL.cds", "PKG1_SLSHDR.cds",
                                            "PKG1_SLSDTL.cds", "PKG1_SLSAUD.cds"}));
    // The copy table must be closed when createPackage returns, or it would still stand on the
    // package's file.
    EXPECT_FALSE(copies.ClientDataSet7.Active());
}

// A package of a big album holds neither the album's pictures nor the package's in memory: the
// catalogue's rows keep none of the pictures read, and every row still reaches the package.
TEST_F(PackageFixture, ABigAlbumIsPackagedWholeWithoutKeepingItsPictures)
{
    addHeader("Beach");
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        // Two digits, p00 to p39, make the order by path the same as the order of adding; with p2
        // and p10 the final list comparison would fail.
        names << QString("p%1").arg(i, 2, 10, QChar('0'));
        addItem("Beach", names.back());
    }
    saveAll();
    createPackage(copies, cat, exportFolder(), "PKG1", {*albumEntries(cat, "Beach")});

    QByteArray green;
    {
        QBuffer b(&green);
        b.open(QIODevice::WriteOnly);
        picture(0xff00ff00).save(&b, "PNG");
    }
    QByteArray out;
    // Every picture in the file is changed behind the open table's back. A row that still kept its
    // picture in memory would give the old colour below; a row that reads it from the file gives
    // green.
    ASSERT_EQ(
        qmtest::runProgram(
            "sqlite3",
            {data.file("MediaD.cds"),
             QString("UPDATE data SET Image = x'%1'").arg(QString::fromLatin1(green.toHex()))},
            &out),
        0)
        << out.constData();
    // With the filter off the loop walks all 40 rows, whatever filter text the export left.
    items.SetFiltered(false);
    for (items.First(); !items.Eof(); items.Next())
        EXPECT_EQ(items.FieldByName("Image").AsBytes(), green)
            << items.FieldByName("Name").AsString().toStdString();

    const PackageFiles f = PackageFiles::of(exportFolder() + "PKG1/", "PKG1");
    platform::TClientDataSet dtl;
    dtl.SetFieldDefs(cp::albumItemCopyLayout());
    dtl.SetFileName(f.albDtl);
    dtl.Open();
    QStringList got;
    for (dtl.First(); !dtl.Eof(); dtl.Next()) {
        got << dtl.FieldByName("Name").AsString();
        // The package was written before the change to green, so its pictures still have the
        // colour from addItem.
        EXPECT_EQ(dtl.FieldByName("Image").AsImage().pixel(3, 3), 0xff3366cc);
    }
    EXPECT_EQ(got, names);
    EXPECT_FALSE(copies.ClientDataSet7.Active());
}

TEST_F(PackageFixture, AShowOnlyPackageHasShowMembersInOrderAndPassesUnzipTest)
{
    addShow("Trip", 1, 0);
    saveAll();
    createPackage(copies, cat, exportFolder(), "PKG2", {*showEntries(cat, "Trip")});
    const QString folder = exportFolder() + "PKG2/";
    EXPECT_FALSE(QFileInfo::exists(folder + "PKG2_ALBHDR.cds"));
    EXPECT_FALSE(QFileInfo::exists(folder + "PKG2_ALBDTL.cds"));
    // A show without sounds still gets its sound file, with no rows, and the zip lists it as a
    // member.
    EXPECT_EQ(rowsOf(folder + "PKG2_SLSAUD.cds", cp::soundCopyLayout()), 0);
    EXPECT_EQ(zipNames(folder + "PKG2.Zip"),
              (QStringList{"PKG2_SLSHDR.cds", "PKG2_SLSDTL.cds", "PKG2_SLSAUD.cds"}));
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram("unzip", {"-t", folder + "PKG2.Zip"}, &out), 0)
        << out.toStdString();
    ASSERT_EQ(qmtest::runProgram("unzip", {"-l", folder + "PKG2.Zip"}, &out), 0);
    EXPECT_TRUE(out.contains(" PKG2_SLSHDR.cds\n")) << out.toStdString(); // bare names
}

TEST_F(PackageFixture, ATakenPackageNameIsRefusedAndWritesNothing)
{
    addHeader("Beach");
    addItem("Beach", "a");
    // An empty folder is enough to make the name taken, and it must still be empty after the
    // refusal.
    QDir().mkpath(exportFolder() + "PKG3");
    EXPECT_THROW(createPackage(copies, cat, exportFolder(), "PKG3", {*albumEntries(cat, "Beach")}),
                 platform::Error);
    EXPECT_TRUE(QDir(exportFolder() + "PKG3").isEmpty());
    EXPECT_THROW(createPackage(copies, cat, exportFolder(), "../x", {}), platform::Error);
}
