#include "AppFixture.h"

#include "catalogue/OptionsTab.h"
#include "catalogue/SelectTab.h"
#include "catalogue/help/HelpWin.h"
#include "catalogue/help/QuikStart.h"
#include "catalogue/windows/DspPhotos.h"

#include <QApplication>
#include <QElapsedTimer>

// Saves pictures of the main windows for a person to look at, into QM_SCREENSHOT_DIR, with the
// tiles of QM_SCREENSHOT_PHOTOS (a folder of photos; the data folder when unset).
using Screenshots = AppFixture;

namespace {

void settle(int ms = 600)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST_F(Screenshots, MainWindows)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    QString photos = qEnvironmentVariable("QM_SCREENSHOT_PHOTOS");
    if (photos.isEmpty())
        photos = data.path();
    TVimbrel1& m = start();
    m.resize(1280, 760);
    m.show();
    settle();
    QuikStart1->grab().save(out + "/quickstart.png");
    QuikStart1->close();
    m.BldTileList1(photos);
    settle(2500);
    m.grab().save(out + "/select-tiles.png");
    m.Select().TToggleBtn->click();
    settle();
    m.grab().save(out + "/select-tree.png");
    m.Select().TToggleBtn->click();
    m.SetStatus(photos);
    DspPhotos1->resize(1000, 700);
    DspPhotos1->show();
    settle(3000);
    DspPhotos1->grab().save(out + "/thumbnails.png");
    m.TabControl1->setCurrentIndex(4);
    settle();
    m.grab().save(out + "/options.png");
    HelpWin1->ShowHelp();
    settle();
    HelpWin1->grab().save(out + "/help.png");
    for (const char* name :
         {"quickstart", "select-tiles", "select-tree", "thumbnails", "options", "help"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name + ".png")) << name;
}
