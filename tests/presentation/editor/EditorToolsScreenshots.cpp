// Not a test: pictures of the editor's drawing tabs on a real photo, for a person to look at. A
// line, a filled rectangle, an arc, bold "Arial" text and a "STAR5" with both outlines are
// drawn, and a region of a second photo is merged; each tab and the result are saved.
//
//   QM_SCREENSHOT_DIR=/tmp/shots QM_SCREENSHOT_PHOTO=a.jpg QM_SCREENSHOT_PHOTO2=b.jpg
//   xvfb-run -a ./qm_editor_screenshots --gtest_filter='*Tools*'

#include "AppFixture.h"

#include "app/SelectTab.h"
#include "presentation/EditorWidgets.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/ShapeTable.h"
#include "presentation/editor/ToolGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace {

void settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

using EditorToolsScreenshots = AppFixture;

TEST_F(EditorToolsScreenshots, DrawOnAPhoto)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    const QString photo = qEnvironmentVariable("QM_SCREENSHOT_PHOTO");
    const QString photo2 = qEnvironmentVariable("QM_SCREENSHOT_PHOTO2", photo);
    ASSERT_FALSE(out.isEmpty() || photo.isEmpty())
        << "set QM_SCREENSHOT_DIR and QM_SCREENSHOT_PHOTO";
    TVimbrel1& m = start();
    m.show();
    settle();
    dialogs.script.files = {{photo}};
    m.Select().TOpenBtnClick();
    TPictEdit1* e = PictEdit1;
    ASSERT_TRUE(e->isVisible());
    e->resize(1200, 760);
    settle();

    // Real mouse events on the picture, given in picture pixels.
    const auto at = [e](double x, double y) {
        return presentation::editor::toControl(QPointF(x, y), e->Image1->shownRect(),
                                               e->Image1->image().size())
            .toPoint();
    };
    const auto drag = [&](QPointF a, QPointF b) {
        QTest::mousePress(e->Image1, Qt::LeftButton, {}, at(a.x(), a.y()));
        for (int i = 1; i <= 8; ++i) {
            const QPointF p = a + (b - a) * (i / 8.0);
            QTest::mouseMove(e->Image1, at(p.x(), p.y()));
        }
        QTest::mouseRelease(e->Image1, Qt::LeftButton, {}, at(b.x(), b.y()));
    };

    // Draw tab: a thick red line, a filled blue rectangle, a yellow arc.
    e->TabControl4->setCurrentIndex(0);
    e->ColorPanel1->setColor(0xFFE02020);
    e->TrackBar2->setValue(8);
    e->TDLineClick();
    drag({40, 40}, {420, 160});
    e->ColorPanel1->setColor(0xFF2050E0);
    e->CHKFILL->setChecked(true);
    e->TDRectClick();
    QTest::mousePress(e->Image1, Qt::LeftButton, {}, at(80, 220));
    QTest::mouseMove(e->Image1, at(200, 300));
    QTest::mouseMove(e->Image1, at(260, 330));
    settle(200);
    e->grab().save(out + "/tools-draw-band.png"); // the rubber band during the drag
    QTest::mouseRelease(e->Image1, Qt::LeftButton, {}, at(260, 330));
    e->CHKFILL->setChecked(false);
    e->ColorPanel1->setColor(0xFFF0D020);
    e->TDArchClick();
    e->TrackBar3->setValue(180);
    e->TrackBar4->setValue(270);
    drag({420, 300}, {500, 360});
    settle();
    e->grab().save(out + "/tools-draw-tab.png");

    // Text tab: bold Arial, 36, white.
    e->TabControl4->setCurrentIndex(2);
    e->Memo1->setPlainText("Quillmere was here");
    e->ListBox9->setCurrentRow(0);
    e->ListBox10->setCurrentRow(11); // "36"
    e->CHKFONTBOLD->setChecked(true);
    e->ColorPanel2->setColor(0xFFFFFFFF);
    e->TDrwOnOffBtn2Click();
    drag({60, 400}, {60, 400});
    settle();
    e->grab().save(out + "/tools-text-tab.png");

    // Shapes tab: a green filled STAR5 with an inner and an outer outline.
    e->TabControl4->setCurrentIndex(1);
    e->ColorPanel3->setColor(0xFF30C050);
    e->ListBox8->setCurrentRow(50);
    e->ListBox8ItemClick(50);
    e->RDSHAPINN->setChecked(true);
    e->ColorPanel3->setColor(0xFFFFFFFF);
    e->RDSHAPINNClick();
    e->RDSHAPOUT->setChecked(true);
    e->ColorPanel3->setColor(0xFFFF8000);
    e->RDSHAPOUTClick();
    e->TrackBar5->setValue(3);
    e->TDrwOnOffBtnClick();
    drag({560, 60}, {560, 60});
    settle();
    e->grab().save(out + "/tools-shapes-tab.png");

    // Merge tab: a region of the second photo into the first.
    e->TabControl4->setCurrentIndex(3);
    dialogs.script.files = {{photo2}};
    e->TDMergeOpnBtnClick();
    settle();
    e->TDrwOnOffBtn3Click();
    QTest::mousePress(e->Image8, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(e->Image8, QPoint(120, 90));
    QTest::mouseMove(e->Image8, QPoint(200, 150));
    QTest::mouseRelease(e->Image8, Qt::LeftButton, {}, QPoint(200, 150));
    e->TDrwOnOffBtnClick(); // Shapes off first: Merge would only turn drawing off
    e->TDMergeBtnClick();
    drag({700, 250}, {700, 250});
    settle();
    e->grab().save(out + "/tools-merge-tab.png");

    e->Image1DblClick(); // the whole result, stretched to the area
    settle();
    e->grab().save(out + "/tools-result.png");
    e->Image1->image().save(out + "/tools-result-picture.png");
    e->NEEDSAVE_FLG = false;
    e->close();
}
