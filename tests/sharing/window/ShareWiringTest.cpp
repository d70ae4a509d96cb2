// The other windows' Send buttons fill the Share tab's photo to send.

#include "../../app/main/AppFixture.h"

#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "platform/ui/ImageView.h"
#include "presentation/PictEdit.h"
#include "sharing/PeersPanel.h"
#include "sharing/ShareTab.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Adds nothing to AppFixture; it only gives these tests a group name of their own.
class ShareWiring : public AppFixture {};

TEST_F(ShareWiring, TheSelectTabsSendTakesAPictureAndLeavesOtherFilesAlone)
{
    TVimbrel1& m = start();
    const QString text = data.write("notes.txt", "hello");
    // The Send button finds its file through the status line, so setting that text is enough and
    // no tile has to be chosen.
    m.SetStatus(text);
    m.Select().TSendBtn->click();
    EXPECT_TRUE(m.Share().Image13->image().isNull());
    EXPECT_EQ(m.Share().Edit13C->text(), "");

    // Follows the refused text file in the same window, so a refusal must not block the next send.
    const QString photo = picture("photos/red.png", Qt::red);
    m.SetStatus(photo);
    m.Select().TSendBtn->click();
    EXPECT_EQ(m.Share().Image13->image().size(), QSize(40, 30));
    EXPECT_EQ(m.Share().Edit13C->text(), photo);
    EXPECT_EQ(m.TabControl1->currentWidget(), m.TabItem3);
}

TEST_F(ShareWiring, TheEditorsSendHandsItsPictureAndPathToTheShareTab)
{
    TVimbrel1& m = start();
    QImage edited(25, 20, QImage::Format_RGB32);
    edited.fill(Qt::green);
    PictEdit1->LoadPicture(edited);
    // No such file is needed: the picture comes from the editor's memory and the label supplies
    // only the path.
    PictEdit1->Label1->setText("/photos/green.png");
    // A click on a disabled button does nothing, so stopping here gives a clearer failure than the
    // checks below.
    ASSERT_TRUE(PictEdit1->TSendBtn->isEnabled());
    PictEdit1->TSendBtn->click();
    EXPECT_EQ(m.Share().Image13->image().size(), QSize(25, 20));
    EXPECT_EQ(m.Share().Edit13C->text(), "/photos/green.png");
    EXPECT_EQ(m.TabControl1->currentWidget(), m.TabItem3);
}

} // namespace
