// The mail panel in the main window at several window sizes: every control where the layout
// rules put it for the panel's size, after the window's resize and after the grid's.

#include "AppFixture.h"

#include "sharing/CloudPanel.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"
#include "sharing/mail/MailLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Checks the mail panel's geometry inside the real main window. One test resizes the window
// through several sizes and compares each control with positions worked out from the panel's
// actual size and from its neighbours; the other changes only the grid's height and expects the
// attachment list to take up the difference. Both bring the panel's tab to the front before
// measuring.
class MailPanelLayoutTest : public AppFixture {};

TEST_F(MailPanelLayoutTest, ControlsFollowTheWindowSize)
{
    TVimbrel1& m = start();
    m.show();
    m.TabControl1->setCurrentWidget(m.TabItem3);
    auto* mail = m.Share().Mail;
    QWidget* panel = mail->Panel3;
    // The last size is smaller than the one before it, so shrinking is covered as well as growing.
    for (const QSize window :
         {QSize(1273, 800), QSize(1500, 1000), QSize(1600, 1200), QSize(1100, 790)}) {
        m.resize(window);
        // A window system may apply a resize late or limit it, so the test waits for the real size
        // before it measures.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.size() == window; }, 5000))
            << m.width() << "x" << m.height();
        QCoreApplication::processEvents();
        const auto p = sharing::mail::mailPanelPlaces(panel->width(), panel->height());
        const std::string at =
            std::to_string(window.width()) + "x" + std::to_string(window.height()) + " panel " +
            std::to_string(panel->width()) + "x" + std::to_string(panel->height());
        // The casts give the list one element type, as the boxes are of different classes.
        for (QWidget* box :
             {static_cast<QWidget*>(mail->Edit18), static_cast<QWidget*>(mail->Edit16),
              static_cast<QWidget*>(mail->Edit17), static_cast<QWidget*>(mail->Edit19),
              static_cast<QWidget*>(mail->Memo4), static_cast<QWidget*>(mail->ListBox6)})
            EXPECT_EQ(box->width(), panel->width() - 170) << at;
        EXPECT_EQ(mail->Memo4->height(), p.memoHeight) << at;
        EXPECT_EQ(mail->ListBox6->y(), mail->Memo4->y() + mail->Memo4->height() + 2) << at;
        // The list starts 2 below the text but its height allows for 20, which leaves 18 free
        // above the grid. With a panel of 800, the text ending at 350 and a grid of 150, the list
        // is 280 high, runs from 352 to 632, and the grid starts at 650.
        EXPECT_EQ(mail->ListBox6->height(), panel->height() -
                                                (mail->Memo4->y() + mail->Memo4->height() + 20) -
                                                mail->StringGrid4->height())
            << at;
        EXPECT_EQ(mail->AttachBtn->y(), mail->ListBox6->y() + 10 + 25) << at;
        EXPECT_EQ(mail->SaveAttBtn->y(), mail->AttachBtn->y() + mail->AttachBtn->height() + 5)
            << at;
        EXPECT_EQ(mail->DellAttBtn->y(), mail->SaveAttBtn->y()) << at;
        // The grid sits at the bottom, nothing overlaps it.
        EXPECT_EQ(mail->StringGrid4->geometry().bottom(), panel->height() - 1) << at;
        EXPECT_LE(mail->ListBox6->geometry().bottom(), mail->StringGrid4->y()) << at;
        EXPECT_LE(mail->SaveAttBtn->geometry().bottom(), mail->StringGrid4->y()) << at;
        // The cloud's download choice 5 below the two name boxes.
        auto& share = m.Share();
        // These controls may have different parents, so their heights are compared in window
        // coordinates.
        const auto below = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).y(); };
        const auto bottom = [&](QWidget* w) { return below(w) + w->height(); };
        EXPECT_EQ(below(share.Cloud->RDPHOTOCLD), bottom(share.Edit13C) + 5) << at;
        EXPECT_EQ(below(share.Cloud->RDALBUMCLD), bottom(share.Edit4) + 5) << at;
        EXPECT_EQ(share.Cloud->RDPHOTOCLD->x(), share.Edit13C->x()) << at;
        EXPECT_EQ(share.Cloud->RDALBUMCLD->x(), share.Edit4->x()) << at;
    }
    // A taller window than 785 + the text's height gives the growth to the text.
    m.resize(1600, 1200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.height() == 1200; }, 5000)) << m.height();
    QCoreApplication::processEvents();
    // The limit is 935: a panel of 1000 gives the text 215. A smaller panel fails the test instead
    // of passing without the check.
    if (panel->height() > 785 + 150)
        EXPECT_EQ(mail->Memo4->height(), panel->height() - 785);
    else
        ADD_FAILURE() << "the screen is too small for the tall case: panel " << panel->height();
}

TEST_F(MailPanelLayoutTest, AGridOfAnotherHeightResizesTheAttachmentList)
{
    TVimbrel1& m = start();
    m.show();
    m.resize(1500, 1000);
    m.TabControl1->setCurrentWidget(m.TabItem3);
    QCoreApplication::processEvents();
    auto* mail = m.Share().Mail;
    const int before = mail->ListBox6->height();
    mail->StringGrid4->resize(mail->StringGrid4->width(), mail->StringGrid4->height() - 60);
    // No events are processed after the grid's resize, so the list must follow within that call.
    EXPECT_EQ(mail->ListBox6->height(), before + 60);
}

} // namespace
