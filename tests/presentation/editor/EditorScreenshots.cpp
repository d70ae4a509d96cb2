// Not a test: pictures of the photo editor and its Photo Settings dialog as a new user meets
// them, for a person to look at. A photo is opened from the Select tab, brightened, swirled,
// rotated and resized, undone twice and saved as PNG.
//
//   QM_SCREENSHOT_DIR=/tmp/shots QM_SCREENSHOT_PHOTO=photo.jpg xvfb-run -a ./qm_editor_screenshots

#include "AppFixture.h"

#include <QStackedWidget>

#include "app/SelectTab.h"
#include "presentation/PicPrmpt.h"
#include "presentation/PictEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QSpinBox>

namespace {

void settle(int ms = 400)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

using EditorScreenshots = AppFixture;

TEST_F(EditorScreenshots, EditAPhoto)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    const QString photo = qEnvironmentVariable("QM_SCREENSHOT_PHOTO");
    ASSERT_FALSE(out.isEmpty() || photo.isEmpty())
        << "set QM_SCREENSHOT_DIR and QM_SCREENSHOT_PHOTO";
    TVimbrel1& m = start();
    m.show();
    settle();

    // Open from the Select tab.
    dialogs.script.files = {{photo}};
    m.Select().TOpenBtnClick();
    ASSERT_TRUE(PictEdit1->isVisible());
    settle();
    PictEdit1->grab().save(out + "/editor-opened.png");

    // Each adjustment through the dialog, shown without its own event loop so it can be seen.
    std::function<void(TPictPrmt1&)> answer;
    PictEdit1->RunSettingsDialog = [&](TPictPrmt1& d) {
        d.show();
        settle(200);
        answer(d);
        d.OKBtnClick();
    };
    answer = [](TPictPrmt1& d) { d.TrackBar1->setValue(25); };
    PictEdit1->TBrightBtnClick();
    answer = [&](TPictPrmt1& d) {
        d.TrackBar1->setValue(4000);
        settle();
        d.grab().save(out + "/dialog-swirl.png");
    };
    PictEdit1->SwirlBtnClick();
    settle();
    PictEdit1->grab().save(out + "/editor-swirl.png");
    PictEdit1->Image1DblClick(); // stretched to the area, to see the whole picture
    settle();
    PictEdit1->grab().save(out + "/editor-swirl-stretched.png");
    PictEdit1->Image1DblClick();
    answer = [](TPictPrmt1&) {};
    PictEdit1->RotateBtnClick();
    settle();
    PictEdit1->grab().save(out + "/editor-rotated.png");
    answer = [&](TPictPrmt1& d) {
        d.SPWIDTH->setValue(640);
        settle();
        d.grab().save(out + "/dialog-resize.png");
    };
    PictEdit1->ResizeBtnClick();
    settle();
    PictEdit1->grab().save(out + "/editor-resized.png");
    PictEdit1->TUndoBtnClick();
    PictEdit1->TUndoBtnClick();
    settle();
    PictEdit1->grab().save(out + "/editor-undone-twice.png");

    dialogs.script.files = {{out + "/edited"}};
    dialogs.script.filterChoices = {5};
    PictEdit1->TSavePicBtnClick();
    EXPECT_TRUE(QFileInfo::exists(out + "/edited.PNG"));
    dialogs.script.answers = {platform::ui::Answer::No};
    PictEdit1->close();
}
