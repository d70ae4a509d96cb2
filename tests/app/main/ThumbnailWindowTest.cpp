/*
 * Drives the thumbnail window, and the single-file window and editor it opens, through their real
 * widgets. Two tests build the thumbnail window alone over fake main services; the others start
 * the whole program. Files are written and the status line is set before the window is shown,
 * because showing it is what lists the folder that line names. Clicks then page the list, open a
 * picture or hand it to the editor, and the checks read widgets and shared state back.
 */
#include "AppFixture.h"

#include "app/windows/DspFile.h"
#include "app/windows/DspPhotos.h"
#include "presentation/PictEdit.h"
#include "support/FakeMainServices.h"

#include "platform/image/ThumbnailLoader.h"

#include <QApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSignalSpy>

namespace {

// The thumbnail window alone, whose status line is the fake's; the windows it opens need the
// whole program.
class ThumbnailWindowTest : public AppFixture {
protected:
    void TearDown() override
    {
        // The window was built on main, so it goes first, before the base fixture takes down its
        // own parts.
        photos.reset();
        AppFixture::TearDown();
    }
    // Sets the status line before the window exists, so the first show() already finds it. The
    // fixture keeps ownership; the reference is good until TearDown or the next call.
    TDspPhotos1& photosAlone(const QString& status)
    {
        main.SetStatus(status);
        photos = std::make_unique<TDspPhotos1>(main);
        return *photos;
    }

    // Declared before photos, so it is destroyed after the window built on it.
    qmtest::FakeMainServices main;
    std::unique_ptr<TDspPhotos1> photos;
};

// A folder of n entries: every tenth a .txt, one corrupt .jpg, the rest small pictures.
QString fillFolder(qmtest::DataFolder& data, int n)
{
    // QImage::save does not create folders, so this one has to exist before the first picture.
    QDir().mkpath(data.file("shots"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    for (int i = 0; i < n; ++i) {
        // Three padded digits make name order equal number order: 7 becomes 007 and sorts before
        // 010. The page counts in the tests rely on that.
        const QString base = QStringLiteral("shots/%1").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 10 == 9)
            data.write(base + ".txt", "text");
        else if (i == 4)
            data.write(base + ".jpg", "corrupt");
        else
            img.save(data.file(base + ".png"));
    }
    return data.file("shots/000.png");
}

// A photo-like JPEG: light and colour bands under noise, so the file holds real detail.
void writePhoto(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same pixels on each run. It must not be zero, or the xorshift steps
    // below would yield zero for ever.
    quint32 state = 2463534242u;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give 0 to 31, so the noise runs from -16 to 15; qBound then keeps
            // each channel in range, for example -16 at the left edge becomes 0.
            const int n = int(state & 31) - 16;
            line[x] = qRgb(qBound(0, x * 255 / size.width() + n, 255),
                           qBound(0, 180 - y * 100 / size.height() + n, 255),
                           qBound(0, (x + y) % 256 + n, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    // ASSERT_TRUE needs a function returning void. A failure here ends the helper, not the test
    // that called it.
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

// Counts the entries of [from, to) that fillFolder did not write as .txt. For 0 to 50 it leaves
// out 9, 19, 29, 39 and 49 and gives 45; the corrupt 004.jpg is counted.
int picturesIn(int from, int to)
{
    int n = 0;
    for (int i = from; i < to; ++i)
        n += (i % 10 != 9);
    return n;
}

} // namespace

TEST_F(ThumbnailWindowTest, PagesOfFiftyEntriesShowOnlyPictures)
{
    const QString first = fillFolder(data, 120);
    photosAlone(first).show(); // a status line naming a picture lists its folder
    // The total counts entries of the folder, the twelve .txt files included, not tiles.
    EXPECT_EQ(DspPhotos1->TOTPICTS, 120);
    EXPECT_EQ(DspPhotos1->TileList1->count(), picturesIn(0, 50)); // the corrupt one has a tile
    DspPhotos1->TFrwdBtn->click();
    EXPECT_EQ(DspPhotos1->TileList1->count(), picturesIn(50, 100));
    DspPhotos1->TFrwdBtn->click();
    // The last page is short: entries 100 to 119 without 109 and 119 make 18 tiles.
    EXPECT_EQ(DspPhotos1->TileList1->count(), picturesIn(100, 120));
    DspPhotos1->TFrwdBtn->click();
    // A further step forward from the short page settles on the last full fifty, 70 to 120,
    // instead of running past the end. Going back then subtracts fifty from there, which gives 20
    // to 70.
    EXPECT_EQ(std::make_pair(DspPhotos1->L1, DspPhotos1->L2), std::make_pair(70, 120));
    DspPhotos1->TBackBtn->click();
    EXPECT_EQ(std::make_pair(DspPhotos1->L1, DspPhotos1->L2), std::make_pair(20, 70));
}

// A camera-sized JPEG's tile picture is what Qt's own reader makes of it for the tile.
TEST_F(ThumbnailWindowTest, AJpegPhotoTileShowsItsReducedPicture)
{
    TVimbrel1& m = start();
    QDir().mkpath(data.file("photos"));
    const QString path = data.file("photos/wide.jpg");
    writePhoto(path, {3000, 2000});
    m.SetStatus(path);
    DspPhotos1->show();
    ASSERT_EQ(DspPhotos1->TileList1->count(), 1);
    // A spy records just what is emitted after it is made, so it is connected before wait() runs
    // the event loop in which the loader's result is awaited.
    QSignalSpy ready(&DspPhotos1->TileList1->thumbnailLoader(),
                     &platform::image::ThumbnailLoader::thumbnailReady);
    ASSERT_TRUE(ready.wait(20000));
    // The signal carries the requested tile box as its second argument and the finished picture as
    // its third.
    const QSize box = ready.first().at(1).toSize();
    const QImage tile = ready.first().at(2).value<QImage>();
    QImageReader reader(path);
    reader.setQuality(75);
    // The scaled size has to be set before read(), which applies it while decoding. reader.size()
    // comes from the file's header, so the full picture is not decoded for it.
    reader.setScaledSize(platform::image::fitWithin(reader.size(), box));
    const QImage expected = reader.read();
    // Equal sizes are asserted first, because the loop reads both pictures at the same
    // coordinates.
    ASSERT_EQ(tile.size(), expected.size());
    int largest = 0;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb a = tile.pixel(x, y), b = expected.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)),
                                std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    // The worst difference in any one colour channel may be 2 of 255, which allows for rounding
    // but not for a different way of reducing the picture.
    EXPECT_LE(largest, 2);
}

// A line of blanks counts as empty: no tiles, and no notice to the user either.
TEST_F(ThumbnailWindowTest, EmptyStatusLineShowsNothing)
{
    photosAlone("  ").show();
    EXPECT_EQ(DspPhotos1->TileList1->count(), 0);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(ThumbnailWindowTest, ViewShowsThePictureAndSelectOpensItInTheEditor)
{
    TVimbrel1& m = start();
    const QString p = picture("one/red.png", Qt::red);
    // Here the status line names the folder itself, not a picture in it.
    m.SetStatus(file("one"));
    DspPhotos1->show();
    ASSERT_EQ(DspPhotos1->TileList1->count(), 1);
    DspPhotos1->TileList1->setSelected(0);
    DspPhotos1->TViewBtn->click();
    EXPECT_TRUE(DspFile1->isVisible());
    EXPECT_EQ(DspFile1->TabControl1->currentIndex(), 0);
    EXPECT_EQ(DspFile1->Image1->image().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(DspPhotos1->Label1->text(), p);
    // The View Files window names the file it shows, also after a tab switch and back.
    EXPECT_EQ(DspFile1->Label1->text(), p);
    // Leaving the tab and returning makes the window set its label again from what it remembers.
    DspFile1->TabControl1->setCurrentIndex(1);
    DspFile1->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(DspFile1->Label1->text(), p);

    // Raised beforehand so that the check below can tell that the Select button cleared it.
    m.state.current.FRMALBUM_FLG = true;
    DspPhotos1->TSelBtn->click();
    EXPECT_FALSE(DspPhotos1->isVisible());
    EXPECT_TRUE(PictEdit1->isVisible());
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    EXPECT_EQ(m.state.current.CURRFILE_PATH, p);
    EXPECT_EQ(PictEdit1->Image1->image().pixel(1, 1), qRgb(255, 0, 0));
}

// The picture path need not exist, since the checks concern the label, the wrap mode and the tabs,
// not the image.
TEST_F(ThumbnailWindowTest, SingleFileWindowRemembersANamePerTab)
{
    TVimbrel1& m = start();
    m.SetStatus("/pictures/a.jpg");
    DspFile1->show();
    EXPECT_EQ(DspFile1->Label1->text(), "/pictures/a.jpg");
    DspFile1->FormActivate(); // on the Photos tab
    DspFile1->TabControl1->setCurrentIndex(1);
    EXPECT_EQ(DspFile1->Label1->text(), ""); // nothing remembered for Text yet
    DspFile1->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(DspFile1->Label1->text(), "/pictures/a.jpg");
    using platform::ui::WrapMode;
    // Double clicks alternate between the stretched and the original size, so the second one
    // undoes the first.
    DspFile1->Image1DblClick();
    EXPECT_EQ(DspFile1->Image1->wrapMode(), WrapMode::Stretch);
    DspFile1->Image1DblClick();
    EXPECT_EQ(DspFile1->Image1->wrapMode(), WrapMode::Original);
    // With no thumbnail window involved, Select brings the main window to its second tab and hides
    // this one.
    DspFile1->TSelBtn->click();
    EXPECT_EQ(m.TabControl1->currentIndex(), 1);
    EXPECT_FALSE(DspFile1->isVisible());
}
