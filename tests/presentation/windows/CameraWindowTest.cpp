/*
 * Drives the camera window with a generated test source in place of a real camera, and checks its
 * start button, settings list, thumbnails, saving and hand-over to the editor. A test runs the
 * window either alone over an empty catalogue, where Select is merely counted, or inside the
 * started program, where Select reaches the picture editor. Both ways install the test source and
 * a fixed clock before the window is shown. Dialog answers are scripted ahead of the click that
 * needs them, and the script's record of calls and notices is examined afterwards. Tests that need
 * a picture first wait for a live frame.
 */
#include "AppFixture.h"
#include "support/WindowAlone.h"

#include "app/OptionsTab.h"
#include "platform/camera/FfmpegCamera.h"
#include "platform/ui/ImageView.h"
#include "presentation/CameraWin.h"
#include "presentation/PictEdit.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>

using platform::camera::FfmpegCamera;
using platform::camera::TCameraComponent;

namespace {

// The last of the four settings in the window's list; index 2, used below, is 320 wide.
constexpr int kTiny = 3; // 160 x 120 x 15 in the test source's list

// A test calls one of the two builders, build() or cameraInProgram(), and the pointer alone
// records which: it is set in the first case and null in the second.
class CameraWindowTest : public AppFixture {
protected:
    void TearDown() override
    {
        // The window was built on the state and main objects inside alone, so it has to go first.
        // Both are released here because members would otherwise live on until after the base
        // class has torn down its part.
        window.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The camera window alone over an empty catalogue; Select is only counted.
    TCameraWin1& build()
    {
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        window = std::make_unique<TCameraWin1>(alone->state, alone->main, [this] { ++selects; });
        return *window;
    }
    TCameraWin1& camera() { return onTestSource(build()); }
    // The whole program, for what Select hands to the editor.
    TCameraWin1& cameraInProgram()
    {
        // CameraWin1 is read only after start(), which brings up the program's windows.
        start();
        return onTestSource(*CameraWin1);
    }
    // Replaces the camera and the clock before the window shows. With the time fixed at 14:07:09,
    // every snapshot in a test falls within the same second, which is what makes their names
    // collide.
    TCameraWin1& onTestSource(TCameraWin1& w)
    {
        w.SetCamera(FfmpegCamera::ForTestSource());
        w.Now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
        w.show();
        return w;
    }
    catalogue::SharedState& state() { return alone ? alone->state : Vimbrel1->state; }
    // Starts the small setting and waits (bounded) until the live picture shows a frame.
    void startSmall(TCameraWin1& w)
    {
        // The setting is chosen before the start, so the first frames already come in the small
        // size.
        w.CMBRES->setCurrentIndex(kTiny);
        w.StrtStpBtn->click();
        // The limit is 20 seconds in total, in rounds of at most 500 ms. Waiting on the spy runs
        // the event loop, without which no frame would reach the picture; the size is then looked
        // at again, since a signal alone does not say what the picture shows.
        const QDeadlineTimer deadline(20000);
        while (w.Image1->image().size() != QSize(160, 120) && !deadline.hasExpired()) {
            QSignalSpy spy(&w.CameraCmpnt1(), &TCameraComponent::OnSampleBufferReady);
            spy.wait(500);
        }
        ASSERT_EQ(w.Image1->image().size(), QSize(160, 120));
    }
    // Hidden files are listed too, so a leftover temporary file would spoil the comparison.
    // Folders are left out.
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<TCameraWin1> window;
    int selects = 0;
};

} // namespace

TEST_F(CameraWindowTest, StartTwiceAndSettingChangesKeepTheRunningState)
{
    TCameraWin1& w = camera();
    ASSERT_EQ(w.CMBRES->count(), 4);
    EXPECT_EQ(w.CMBRES->itemText(0), "1280 x 720 x 30");
    // Installing a camera selects its first setting without a click, and the component already
    // carries it: 1280 wide.
    EXPECT_EQ(w.CMBRES->currentIndex(), 0);
    EXPECT_EQ(w.CameraCmpnt1().CaptureSetting().width, 1280);

    // A change while stopped reaches the component (160 wide) but must not start it.
    w.CMBRES->setCurrentIndex(kTiny);
    EXPECT_FALSE(w.CameraCmpnt1().Active());
    EXPECT_EQ(w.CameraCmpnt1().CaptureSetting().width, 160);
    w.StrtStpBtn->click();
    EXPECT_TRUE(w.CameraCmpnt1().Active());
    EXPECT_EQ(w.StrtStpBtn->text(), "Stop Camera");
    // A change while running goes from 160 to 320 wide and must leave the camera running; after
    // the stop below, another change must leave it stopped.
    w.CMBRES->setCurrentIndex(2);
    EXPECT_TRUE(w.CameraCmpnt1().Active());
    EXPECT_EQ(w.CameraCmpnt1().CaptureSetting().width, 320);
    w.StrtStpBtn->click();
    EXPECT_FALSE(w.CameraCmpnt1().Active());
    EXPECT_EQ(w.StrtStpBtn->text(), "Start Camera");
    w.CMBRES->setCurrentIndex(kTiny);
    EXPECT_FALSE(w.CameraCmpnt1().Active());
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(CameraWindowTest, FramesReachTheLivePictureOnTheGuiThread)
{
    TCameraWin1& w = camera();
    QList<QThread*> threads;
    // Connected before the camera starts, so the first frame is recorded as well.
    QObject::connect(&w.CameraCmpnt1(), &TCameraComponent::OnSampleBufferReady, &w,
                     [&] { threads << QThread::currentThread(); });
    startSmall(w);
    // The loop below would pass on an empty list, so at least one frame is required first.
    ASSERT_FALSE(threads.isEmpty());
    for (QThread* t : threads)
        EXPECT_EQ(t, w.thread());
    EXPECT_EQ(w.Image1->image().format(), QImage::Format_RGB32);
}

TEST_F(CameraWindowTest, SnapshotsOfOneSecondKeepBothAndSaveAllWritesThemAsJpegs)
{
    TCameraWin1& w = camera();
    startSmall(w);
    // Two snapshots under the fixed clock want the same name. The first keeps it, ending in
    // 140709.jpg, and the second becomes 140709-2.jpg instead of replacing it.
    w.AddThmbBtn->click();
    w.AddThmbBtn->click();
    ASSERT_EQ(w.ListBox1->count(), 2);
    const QString first = TCameraWin1::thumbnailName(w.ListBox1->item(0));
    const QString second = TCameraWin1::thumbnailName(w.ListBox1->item(1));
    EXPECT_TRUE(first.startsWith("CAM") && first.endsWith("140709.jpg")) << first.toStdString();
    EXPECT_EQ(second, QString(first).replace(".jpg", "-2.jpg"));
    // WKTHMBNAME holds the name of the snapshot added last.
    EXPECT_EQ(w.WKTHMBNAME, second);

    const QString folder = file("saved");
    QDir().mkpath(folder);
    // Only the folder of the chosen file matters to Save All. The typed name and its .png ending
    // are ignored: the pictures keep their thumbnail names and come out as JPEG.
    dialogs.script.files.push_back({folder + "/typed name.png"});
    w.SaveAllBtn->click();
    ASSERT_EQ(dialogs.script.calls.size(), 1u);
    EXPECT_EQ(dialogs.script.calls[0].text, "Save All Photos in ThumbNails to Selected Folder");
    QStringList both{first, second};
    // The folder listing is sorted by name, and "-" comes before ".", so the second snapshot is
    // listed ahead of the first.
    both.sort();
    EXPECT_EQ(filesIn(folder), both);
    for (const QString& name : {first, second}) {
        QImageReader reader(folder + "/" + name);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), QSize(160, 120));
    }
    // Saving does not take the thumbnails out of the list.
    EXPECT_EQ(w.ListBox1->count(), 2);
}

TEST_F(CameraWindowTest, EmptyListsCancelledDialogsAndUnwritableFormatsWriteNothing)
{
    TCameraWin1& w = camera();
    const QString downloads = state().paths.WKDWNLD_PATH;
    const QString pathBefore = state().current.CURRFILE_PATH;
    // With no thumbnails yet, none of the three buttons opens a dialog, changes the current file
    // or calls Select.
    w.SaveBtn->click();
    w.SaveAllBtn->click();
    w.SelctBtn->click();
    EXPECT_TRUE(dialogs.script.calls.empty());
    EXPECT_EQ(state().current.CURRFILE_PATH, pathBefore);
    EXPECT_EQ(selects, 0);

    startSmall(w);
    w.AddThmbBtn->click();
    w.SaveBtn->click(); // none chosen
    EXPECT_TRUE(dialogs.script.calls.empty());

    // A row is chosen now, so both buttons open their dialog. No file is scripted, which counts as
    // a cancel: two calls are recorded and nothing is written.
    w.ListBox1->setCurrentRow(0);
    w.SaveBtn->click();    // cancelled
    w.SaveAllBtn->click(); // cancelled
    EXPECT_EQ(dialogs.script.calls.size(), 2u);
    // The save dialog proposes the thumbnail's own name in the download folder. That path already
    // ends in its separator, as the names are appended to it directly.
    EXPECT_EQ(dialogs.script.calls[0].request.fileName,
              downloads + TCameraWin1::thumbnailName(w.ListBox1->item(0)));
    EXPECT_TRUE(filesIn(downloads).isEmpty());

    // Qt can read GIF but not write it, WMF has no writer either, and the last name has no ending
    // to choose a format by. Each try must give a notice with the full path and leave no file, not
    // even an empty one.
    for (const char* name : {"snap.gif", "snap.wmf", "snap"}) {
        SCOPED_TRACE(name);
        dialogs.script.files.push_back({downloads + name});
        w.SaveBtn->click();
        ASSERT_FALSE(dialogs.script.notices().isEmpty());
        EXPECT_TRUE(dialogs.script.notices().last().contains(downloads + name));
        EXPECT_TRUE(filesIn(downloads).isEmpty());
    }
    // The label reports successes only, so it is still empty after three failures.
    EXPECT_EQ(w.Label1->text(), QString());

    dialogs.script.files.push_back({downloads + "snap.png"});
    // The ending typed in the dialog decides the format here: a thumbnail named .jpg is saved as a
    // PNG at its full size.
    w.SaveBtn->click();
    EXPECT_EQ(filesIn(downloads), QStringList{"snap.png"});
    EXPECT_EQ(QImage(downloads + "snap.png").size(), QSize(160, 120));
    EXPECT_EQ(w.Label1->text(), downloads + "snap.png Successfully Saved.");
    EXPECT_EQ(w.ListBox1->count(), 1);
}

TEST_F(CameraWindowTest, SelectNamesAMissingJpegAndTheEditorShowsTheLivePicture)
{
    TCameraWin1& w = cameraInProgram();
    startSmall(w);
    w.AddThmbBtn->click();
    w.StrtStpBtn->click(); // stopped, so the live picture holds still
    // Set beforehand so that the check below shows Select clearing it: a camera picture does not
    // come from an album.
    Vimbrel1->state.current.FRMALBUM_FLG = true;
    w.SelctBtn->click();

    const QString path = Vimbrel1->state.current.CURRFILE_PATH;
    EXPECT_TRUE(path.startsWith(Vimbrel1->state.paths.WKDWNLD_PATH)) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".jpg"));
    // Select makes the latest snapshot's name, in the download folder, the current path but writes
    // no file. The editor gets its picture straight from the live view.
    EXPECT_EQ(QFileInfo(path).fileName(), w.WKTHMBNAME);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(Vimbrel1->state.current.FRMALBUM_FLG);
    EXPECT_TRUE(PictEdit1->isVisible());
    EXPECT_EQ(PictEdit1->Image1->image(), w.Image1->image());
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

// An editor still open on an album item with unsaved edits closes that item's period first: the
// edits go into the item, and the camera's picture starts an undo list and origin of its own.
TEST_F(CameraWindowTest, SelectIntoAnEditorWithPendingEditsClosesItsPictureFirst)
{
    TCameraWin1& w = cameraInProgram();
    TVimbrel1& m = *Vimbrel1;
    // One red 20 x 20 picture item in the current list serves as the album item the editor has
    // open.
    auto& items = m.ClientDataSet1;
    items.Append();
    items.FieldByName("MediaList").SetAsString(m.state.current.CURRENT_LIST);
    items.FieldByName("RecordType").SetAsString("P");
    items.FieldByName("Name").SetAsString("stored.png");
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    items.FieldByName("Image").SetAsImage(red);
    items.Post();
    // Kept to find the row again at the end, when the table may stand on another one.
    const int id = items.FieldByName("ID").AsInteger();
    // These three values describe the stored item as the current picture from an album, and have
    // to be in place before the two calls that open it in the editor.
    m.state.current.FRMALBUM_FLG = true;
    m.state.current.CURRENT_TAG = id;
    m.state.current.CURRFILE_PATH = "stored.png";
    m.ProcessFile("stored.png");
    m.ProcessFile2("stored.png");
    // Inverting turns red (255, 0, 0) into cyan (0, 255, 255) and leaves the edit unsaved.
    PictEdit1->TInvertBtnClick();

    startSmall(w);
    w.AddThmbBtn->click();
    w.StrtStpBtn->click();
    // Scripted before the click, which settles its questions before it returns.
    dialogs.script.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    w.SelctBtn->click();
    ASSERT_TRUE(items.Locate("ID", id));
    // Cyan in the table means that the edit reached its own item and was not lost or replaced by
    // the camera's picture.
    EXPECT_EQ(items.FieldByName("Image").AsImage().pixel(5, 5), qRgb(0, 255, 255));
    EXPECT_EQ(PictEdit1->Image1->image(), w.Image1->image());
    EXPECT_FALSE(PictEdit1->FRMALBUM_FLG);
    EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
    // Position 1 is a fresh undo list; the inversion of the album item is not carried over.
    EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
    EXPECT_EQ(PictEdit1->Label1->text(), m.state.current.CURRFILE_PATH);
}

// Select first offers the editor's unsaved edits of a disk picture for their own file, whichever
// save-dialog option is ticked; a file that cannot be written stops the hand-over and keeps the
// edits. An editor already closed has no picture to ask about.
TEST_F(CameraWindowTest, SelectOffersTheEditorsDiskEditsForTheirFileFirst)
{
    using platform::ui::Answer;
    TCameraWin1& w = cameraInProgram();
    TVimbrel1& m = *Vimbrel1;
    startSmall(w);
    w.AddThmbBtn->click();
    w.StrtStpBtn->click(); // stopped, so the live picture holds still
    const QImage live = w.Image1->image();
    // The number of each outcome also names its file, from 0.png for Written to 3.png for Closed,
    // so no case meets a file left by another.
    enum class Outcome { Written, Kept, Refused, Closed };
    struct Case {
        const char* name;
        bool diskOnlyOption;
        Answer answer;
        Outcome outcome;
    };
    // Refused has to stay last: it leaves the editor with unsaved edits, and its notice would
    // break the check for no notices in any case after it.
    const Case cases[] = {
        {"albums option, Yes", false, Answer::Yes, Outcome::Written},
        {"disk option, No", true, Answer::No, Outcome::Kept},
        {"editor closed", false, Answer::Yes, Outcome::Closed},
        {"folder in the way", false, Answer::Yes, Outcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.diskOnlyOption ? m.Options().RDSAVEDLG1 : m.Options().RDSAVEDLG2)->setChecked(true);
        const QString name = QStringLiteral("%1.png").arg(int(c.outcome));
        const QString path = file(name);
        QImage blue(20, 20, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        ASSERT_TRUE(blue.save(path));
        m.SelectDiskFile(path);
        m.ProcessFile(path);
        m.ProcessFile2(path);
        PictEdit1->TInvertBtn->click();
        ASSERT_TRUE(PictEdit1->NEEDSAVE_FLG);
        if (c.outcome == Outcome::Closed)
            PictEdit1->close(); // the albums option asks nothing at the close
        // The file is replaced by a folder of the same name, so opening it for writing must fail.
        if (c.outcome == Outcome::Refused) {
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QDir().mkpath(path));
        }
        // Read after the file was opened and before Select, as a refused hand-over must leave this
        // path as it is.
        const QString currentBefore = m.state.current.CURRFILE_PATH;
        // Drops the calls made while opening or closing, so that only questions caused by the
        // Select click are counted.
        dialogs.script.calls.clear();
        dialogs.script.answers = {c.answer};
        w.SelctBtn->click();

        QStringList questions;
        for (const auto& call : dialogs.script.calls)
            if (call.kind == "question")
                questions << call.text;
        const QString asked = c.outcome == Outcome::Closed
                                  ? QString()
                                  : "Do you want to Save Changes to the File - " + name + " ?";
        // Joining the questions checks number and text at once: one question about this file, or
        // none when the editor was closed.
        EXPECT_EQ(questions.join(" | ").toStdString(), asked.toStdString());
        if (c.outcome == Outcome::Refused) {
            ASSERT_EQ(dialogs.script.notices().size(), 1);
            EXPECT_TRUE(dialogs.script.notices()[0].contains(name));
            EXPECT_TRUE(PictEdit1->NEEDSAVE_FLG);
            // Yellow is inverted blue: the refused edit is still in the editor, under its old
            // path.
            EXPECT_EQ(PictEdit1->Image1->image().pixel(5, 5), qRgb(255, 255, 0));
            EXPECT_EQ(PictEdit1->Label1->text(), path);
            EXPECT_EQ(m.state.current.CURRFILE_PATH, currentBefore);
            // The checks below describe a finished hand-over, which did not take place here.
            continue;
        }
        EXPECT_TRUE(dialogs.script.notices().isEmpty());
        // Only Yes with a writable file puts the yellow edit on disk. After No, and after closing,
        // the file is still blue.
        EXPECT_EQ(QImage(path).pixel(5, 5),
                  c.outcome == Outcome::Written ? qRgb(255, 255, 0) : qRgb(0, 0, 255));
        EXPECT_TRUE(PictEdit1->isVisible());
        EXPECT_EQ(PictEdit1->Image1->image(), live);
        EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
        EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
        EXPECT_EQ(PictEdit1->Label1->text(), m.state.current.CURRFILE_PATH);
    }
}

TEST_F(CameraWindowTest, WithoutACameraTheListIsEmptyAndStartSaysSo)
{
    // build() is used directly, since camera() would install the test source. The camera here has
    // an empty source and no settings.
    TCameraWin1& w = build();
    w.SetCamera(std::make_unique<FfmpegCamera>(platform::camera::CaptureSource{},
                                               QList<platform::camera::VideoCaptureSetting>{}));
    w.show();
    EXPECT_EQ(w.CMBRES->count(), 0);
    w.StrtStpBtn->click();
    // The failed start gives one notice and leaves the button and the component in their stopped
    // state.
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_EQ(w.StrtStpBtn->text(), "Start Camera");
    EXPECT_FALSE(w.CameraCmpnt1().Active());
}

TEST_F(CameraWindowTest, SaveAllStopsAtAPictureThatCannotBeWrittenAndSaysWhich)
{
    TCameraWin1& w = camera();
    startSmall(w);
    w.AddThmbBtn->click();
    w.AddThmbBtn->click();
    w.AddThmbBtn->click();
    const QString folder = file("saved");
    // The second of three thumbnails is blocked, so the test can see what happens both before and
    // after the failure.
    const QString blocked = TCameraWin1::thumbnailName(w.ListBox1->item(1));
    QDir().mkpath(folder + "/" + blocked); // a folder where the picture should go
    dialogs.script.files.push_back({folder + "/x.jpg"});
    w.SaveAllBtn->click();
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].contains(blocked));
    // Saving follows the list and ends at the first failure: the first picture is on disk, the
    // folder in the way is untouched, and the third was never tried. All three stay in the list.
    EXPECT_TRUE(QFileInfo(folder + "/" + TCameraWin1::thumbnailName(w.ListBox1->item(0))).isFile());
    EXPECT_TRUE(QFileInfo(folder + "/" + blocked).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + TCameraWin1::thumbnailName(w.ListBox1->item(2))));
    EXPECT_EQ(w.ListBox1->count(), 3);
}
