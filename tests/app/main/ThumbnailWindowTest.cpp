#include "AppFixture.h"

#include "app/windows/DspFile.h"
#include "app/windows/DspPhotos.h"
#include "presentation/PictEdit.h"
#include "support/FakeMainServices.h"

#include <QApplication>

namespace {

// The thumbnail window alone, whose status line is the fake's; the windows it opens need the
// whole program.
class ThumbnailWindowTest : public AppFixture {
protected:
    void TearDown() override
    {
        photos.reset();
        AppFixture::TearDown();
    }
    TDspPhotos1& photosAlone(const QString& status)
    {
        main.SetStatus(status);
        photos = std::make_unique<TDspPhotos1>(main);
        return *photos;
    }

    qmtest::FakeMainServices main;
    std::unique_ptr<TDspPhotos1> photos;
};

// A folder of n entries: every tenth a .txt, one corrupt .jpg, the rest small pictures.
QString fillFolder(qmtest::DataFolder& data, int n)
{
    QDir().mkpath(data.file("shots"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    for (int i = 0; i < n; ++i) {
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
    EXPECT_EQ(DspPhotos1->TOTPICTS, 120);
    EXPECT_EQ(DspPhotos1->TileList1->count(), picturesIn(0, 50)); // the corrupt one has a tile
    DspPhotos1->TFrwdBtn->click();
    EXPECT_EQ(DspPhotos1->TileList1->count(), picturesIn(50, 100));
    DspPhotos1->TFrwdBtn->click();
    EXPECT_EQ(DspPhotos1->TileList1->count(), picturesIn(100, 120));
    DspPhotos1->TFrwdBtn->click();
    EXPECT_EQ(std::make_pair(DspPhotos1->L1, DspPhotos1->L2), std::make_pair(70, 120));
    DspPhotos1->TBackBtn->click();
    EXPECT_EQ(std::make_pair(DspPhotos1->L1, DspPhotos1->L2), std::make_pair(20, 70));
}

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
    DspFile1->TabControl1->setCurrentIndex(1);
    DspFile1->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(DspFile1->Label1->text(), p);

    m.state.current.FRMALBUM_FLG = true;
    DspPhotos1->TSelBtn->click();
    EXPECT_FALSE(DspPhotos1->isVisible());
    EXPECT_TRUE(PictEdit1->isVisible());
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    EXPECT_EQ(m.state.current.CURRFILE_PATH, p);
    EXPECT_EQ(PictEdit1->Image1->image().pixel(1, 1), qRgb(255, 0, 0));
}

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
    DspFile1->Image1DblClick();
    EXPECT_EQ(DspFile1->Image1->wrapMode(), WrapMode::Stretch);
    DspFile1->Image1DblClick();
    EXPECT_EQ(DspFile1->Image1->wrapMode(), WrapMode::Original);
    DspFile1->TSelBtn->click();
    EXPECT_EQ(m.TabControl1->currentIndex(), 1);
    EXPECT_FALSE(DspFile1->isVisible());
}
