// The photo editor window over the real program windows for how pictures arrive, the close check
// and writing back into album items and slides; built alone for saving a picture from disk and the
// Photo Settings dialog driven without a modal loop.

#include "AppFixture.h"
#include "EditorAlone.h"

#include "app/OptionsTab.h"
#include "app/help/HelpWin.h"
#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/image/ImageFile.h"
#include "presentation/PicPrmpt.h"
#include "presentation/PictEdit.h"
#include "presentation/SldShow.h"
#include "presentation/editor/Adjustments.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

using namespace presentation::editor;

namespace {

// Checks how pictures enter the photo editor, how they are changed through the Photo Settings
// dialog, and where the edits go on closing or saving. A test either starts the whole program or
// builds the editor alone, and in both cases a callback stands in for the modal settings dialog.
// Questions and file choices are answered from the scripted dialogs, which have to be filled
// before the call that asks. Pictures are mostly one plain colour, so inverting red to cyan shows
// by a single pixel which picture was written and where.
QImage filled(QColor colour, QSize size = {40, 30})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// One pixel is enough for a picture of one colour. The alpha bits are forced on so that the value
// compares equal to qRgb whatever the image format stores there.
QRgb centre(const QImage& img)
{
    return img.pixel(img.width() / 2, img.height() / 2) | 0xff000000;
}

class EditorTest : public AppFixture {
protected:
    // The editor built alone has to go before the base fixture cleans up; the member's own
    // destructor would run only after that.
    void TearDown() override
    {
        alone.reset();
        AppFixture::TearDown();
    }
    // The whole program, for what reaches the editor from other windows and what it writes back.
    TVimbrel1& begin()
    {
        TVimbrel1& m = start();
        // The hook reads the member each time it runs, so a test can assign a new script at any
        // point before it presses a button.
        PictEdit1->RunSettingsDialog = [this](TPictPrmt1& d) { script(d); };
        return m;
    }
    // The editor alone, for what it does to a picture from disk.
    void beginAlone()
    {
        alone = std::make_unique<edtest::EditorAlone>(data.path());
        PictEdit1->RunSettingsDialog = [this](TPictPrmt1& d) { script(d); };
    }

    // Adds a photo record to the current list and returns the id read back after Post. The picture
    // lives in the record's Image field; no file is created at the Path, so a test that needs one
    // makes it itself.
    int addAlbumItem(TVimbrel1& m, QColor colour)
    {
        auto& t = m.ClientDataSet1;
        t.Append();
        t.FieldByName("MediaList").SetAsString(m.state.current.CURRENT_LIST);
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString("stored.png");
        t.FieldByName("Path").SetAsString(file("stored.png"));
        t.FieldByName("Image").SetAsImage(filled(colour));
        t.Post();
        // Saved at once so that a later check for unsaved changes sees only what the editor did.
        t.SaveToFile();
        return t.FieldByName("ID").AsInteger();
    }

    // Locate moves the table's current record as a side effect, so anything that relies on the
    // current record afterwards has to find it again.
    QImage itemPicture(TVimbrel1& m, int id)
    {
        auto& t = m.ClientDataSet1;
        EXPECT_TRUE(t.Locate("ID", id));
        return t.FieldByName("Image").AsImage();
    }

    // Opens an album item in the editor the way the Organize tab does.
    void openItem(TVimbrel1& m, int id)
    {
        // The origin flags and the tag are set before the two ProcessFile calls, because the
        // editor's later write-back depends on them: album on, slide show off, and the item's id.
        auto& c = m.state.current;
        c.FRMALBUM_FLG = true;
        c.FRMSLS_FLG = false;
        c.CURRENT_TAG = id;
        c.CURRFILE_PATH = file("stored.png");
        m.ProcessFile(c.CURRFILE_PATH);
        m.ProcessFile2(c.CURRFILE_PATH);
    }

    // Opens a disk picture the way a Select-tab click with the editor shown does.
    void openDisk(TVimbrel1& m, const QString& path)
    {
        m.SelectDiskFile(path);
        m.ProcessFile(path);
        m.ProcessFile2(path);
    }

    // The same step for the editor built alone; it needs beginAlone() first, while the overload
    // above needs the whole program.
    void openDisk(const QString& path) { alone->openDisk(path); }

    // Picks the questions out of the recorded dialog calls, in the order they were asked. The
    // record grows until it is cleared, so a test that closes twice clears it in between.
    QStringList questions() const
    {
        QStringList q;
        for (const auto& c : dialogs.script.calls)
            if (c.kind == "question")
                q << c.text;
        return q;
    }

    // By default the dialog is accepted untouched. FormShow is called by hand because no modal
    // loop shows the dialog here.
    std::function<void(TPictPrmt1&)> script = [](TPictPrmt1& d) {
        d.FormShow();
        d.OKBtnClick();
    };
    std::unique_ptr<edtest::EditorAlone> alone;
};

} // namespace

// Follows an edit from an album item back into the same item. A second, green item is there so
// that a write to the wrong record would be seen.
TEST_F(EditorTest, AnAlbumItemIsWrittenBackByItsId)
{
    TVimbrel1& m = begin();
    const int other = addAlbumItem(m, Qt::green);
    const int id = addAlbumItem(m, Qt::red);
    openItem(m, id);
    ASSERT_TRUE(PictEdit1->isVisible());
    EXPECT_EQ(PictEdit1->FRMTAG, id);
    EXPECT_EQ(PictEdit1->Label1->text(), "stored.png");
    PictEdit1->TInvertBtnClick();
    EXPECT_TRUE(PictEdit1->NEEDSAVE_FLG);

    // Answers are used in the order of the questions: Yes stores the photo in the album, No
    // declines the separate file.
    dialogs.script.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    PictEdit1->close();
    EXPECT_EQ(questions(), QStringList({"Do you want to Save Edited Photos File to - Photo Album - "
                                        "Photo Album 1 ?",
                                        "Do you want to Save Edited Photos File ?"}));
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(0, 255, 255));
    EXPECT_EQ(centre(itemPicture(m, other)), qRgb(0, 255, 0));
    EXPECT_FALSE(m.ClientDataSet1.Modified()); // saved to its file
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    // Closing also clears the undo files out of the Temp folder.
    EXPECT_TRUE(QDir(file("Temp")).isEmpty());
}

// The album flag, not the tag, decides whether an item is written. The tag still names a real item
// here, so using it alone would overwrite the red picture.
TEST_F(EditorTest, AStaleTagFromTheSelectTabWritesNoItem)
{
    TVimbrel1& m = begin();
    const int id = addAlbumItem(m, Qt::red);
    m.state.current.CURRENT_TAG = id; // left from an earlier click on the Organize tab
    openDisk(m, picture("blue.png", Qt::blue));
    PictEdit1->TInvertBtnClick();
    // There is an answer for the question but no file for the save dialog, which counts as
    // cancelling it.
    dialogs.script.answers = {platform::ui::Answer::Yes};
    PictEdit1->close(); // Yes, then the save dialog is cancelled
    EXPECT_EQ(questions(), QStringList{"Do you want to Save Edited Photos File ?"});
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(255, 0, 0));
}

TEST_F(EditorTest, TheOptionsDecideWhichQuestionsAreAsked)
{
    TVimbrel1& m = begin();
    const int id = addAlbumItem(m, Qt::red);
    // Pictures taken from their paths: the item is written without a question.
    m.state.options.USEIMGPATH_FLG = true;
    // With this option the photo is read from its path, so the file has to exist on disk as well
    // as in the record.
    picture("stored.png", Qt::red);
    openItem(m, id);
    PictEdit1->TInvertBtnClick();
    dialogs.script.answers = {platform::ui::Answer::No};
    PictEdit1->close();
    EXPECT_EQ(questions(), QStringList{"Do you want to Save Edited Photos File ?"});
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(0, 255, 255));

    // With the save dialog only for albums and shows, a disk picture's close asks nothing.
    m.Options().RDSAVEDLG2->setChecked(true);
    openDisk(m, picture("blue.png", Qt::blue));
    PictEdit1->TInvertBtnClick();
    // Drops the question recorded by the first close, which would otherwise be counted again.
    dialogs.script.calls.clear();
    PictEdit1->close();
    EXPECT_TRUE(questions().isEmpty());
}

// The counterpart of a Yes: the album question is the last one asked, the item stays red and the
// window still closes.
TEST_F(EditorTest, NoToTheAlbumQuestionSkipsTheRest)
{
    TVimbrel1& m = begin();
    const int id = addAlbumItem(m, Qt::red);
    openItem(m, id);
    PictEdit1->TInvertBtnClick();
    dialogs.script.answers = {platform::ui::Answer::No};
    PictEdit1->close();
    EXPECT_EQ(questions().size(), 1);
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(255, 0, 0));
    EXPECT_FALSE(PictEdit1->isVisible());
}

TEST_F(EditorTest, AnUnknownIdWritesNothing)
{
    TVimbrel1& m = begin();
    const int id = addAlbumItem(m, Qt::red);
    PictEdit1->LoadPicture(filled(Qt::white));
    m.state.current.FRMALBUM_FLG = true;
    // No record has this id. The one real item must stay red, which shows that the write does not
    // fall back on whatever record is current.
    m.state.current.CURRENT_TAG = 9999;
    m.state.current.CURRFILE_PATH = "gone.png";
    PictEdit1->show();
    PictEdit1->TInvertBtnClick();
    dialogs.script.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    PictEdit1->close();
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(255, 0, 0));
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), 1);
    // The user is told, and still asked about a file for the edits.
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("The edited photo was not saved: its item is no longer in "
                                      "the Photo Album"))
        << notices[0].toStdString();
    // The second question still comes after the failed write, so the edits can go to a file. Using
    // value() gives an empty text, not a crash, if it was never asked.
    EXPECT_EQ(questions().value(1), "Do you want to Save Edited Photos File ?");
}

TEST_F(EditorTest, AGoneSlideIsToldAndNoOtherSlideIsWritten)
{
    TVimbrel1& m = begin();
    auto& slides = SldShow1->ClientDataSet2;
    catalogue::openSlideTable(
        slides, catalogue::showFilePath(m.state.paths.ROOTPATH, catalogue::kSlideFile),
        m.EncryptedFiles(), false);
    slides.Append();
    slides.FieldByName("Name").SetAsString("Summer");
    slides.FieldByName("Path").SetAsString(file("slide.png"));
    slides.FieldByName("Image").SetAsImage(filled(Qt::red));
    slides.Post();
    const int id = slides.FieldByName("ID").AsInteger();
    slides.SaveToFile();

    auto& c = m.state.current;
    // The table holds a single slide, so the next id belongs to none. That slide is also the
    // likely current record, and a write without a successful search would turn it from red to
    // white's inverse, black.
    c.CURRENT_TAG = id + 1;
    c.FRMALBUM_FLG = false;
    c.FRMSLS_FLG = true;
    c.CURRFILE_PATH = file("other.png");
    SldShow1->FRMSLS = "Summer";
    PictEdit1->LoadPicture(filled(Qt::white));
    PictEdit1->show();
    PictEdit1->TInvertBtnClick();
    dialogs.script.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    PictEdit1->close();
    EXPECT_EQ(dialogs.script.notices(),
              QStringList{"The edited photo was not saved: its slide is no longer in the Slide "
                          "Show - Summer."});
    ASSERT_TRUE(slides.Locate("ID", id));
    EXPECT_EQ(centre(slides.FieldByName("Image").AsImage()), qRgb(255, 0, 0));
    EXPECT_EQ(slides.RecordCount(), 1);
}

// Runs the same edit twice, first with the slide table open and then with it closed before the
// editor closes. Each pass adds its own slide and looks it up by id, so the slide left by the
// first pass does not disturb the second.
TEST_F(EditorTest, ASlideIsWrittenIntoTheSlideTableEvenAfterItWasClosed)
{
    TVimbrel1& m = begin();
    auto& slides = SldShow1->ClientDataSet2;
    const QString slideFile =
        catalogue::showFilePath(m.state.paths.ROOTPATH, catalogue::kSlideFile);
    for (bool closeFirst : {false, true}) {
        catalogue::openSlideTable(slides, slideFile, m.EncryptedFiles(), false);
        slides.Append();
        slides.FieldByName("Name").SetAsString("Summer");
        slides.FieldByName("Path").SetAsString(file("slide.png"));
        slides.FieldByName("Image").SetAsImage(filled(Qt::red));
        slides.Post();
        const int id = slides.FieldByName("ID").AsInteger();
        slides.SaveToFile();

        // What the slide-show window's Edit sets before it hands the slide over.
        auto& c = m.state.current;
        c.CURRENT_TAG = id;
        c.CURRENT_LIST.clear();
        c.FRMALBUM_FLG = false;
        c.FRMSLS_FLG = true;
        c.CURRFILE_PATH = file("slide.png");
        SldShow1->FRMSLS = "Summer";
        PictEdit1->LoadPicture(filled(Qt::red));
        PictEdit1->show();
        PictEdit1->TInvertBtnClick();
        // The editor has to cope with a table that is no longer open; the slide must reach the
        // file in this case too.
        if (closeFirst)
            slides.Close(); // the slide-show window closed while the editor stayed open

        // Empties the record so that index 0 below is this pass's first question.
        dialogs.script.calls.clear();
        dialogs.script.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
        PictEdit1->close();
        EXPECT_EQ(questions().value(0),
                  "Do you want to Save Edited Photos File to - Slide Show - Summer ?");
        // A separate table reads the file again, so the check sees what was written to disk and
        // not what the editor's table holds in memory.
        platform::TClientDataSet check;
        catalogue::defineSlideTable(check);
        check.SetFileName(slideFile);
        check.Open();
        ASSERT_TRUE(check.Locate("ID", id));
        EXPECT_EQ(centre(check.FieldByName("Image").AsImage()), qRgb(0, 255, 255)) << closeFirst;
        check.Close();
    }
}

// Opening another picture over unsaved edits must settle the old ones first. If the new picture
// were loaded before the check, blue or its inverse would end up in the red item.
TEST_F(EditorTest, ANewPictureWhileEditsArePendingGetsTheCloseCheckThenItsOwnPeriod)
{
    TVimbrel1& m = begin();
    const int id = addAlbumItem(m, Qt::red);
    openItem(m, id);
    PictEdit1->TInvertBtnClick();
    // Position 1 is the picture as opened and 2 the inverted one.
    ASSERT_EQ(PictEdit1->IMAGE_ARRPOS(), 2);

    // These answers are used up inside openDisk below, which runs the same questions as a close.
    dialogs.script.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    const QString blue = picture("blue.png", Qt::blue);
    openDisk(m, blue);
    // The old picture went into its item, not the new one.
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(0, 255, 255));
    EXPECT_EQ(centre(PictEdit1->Image1->image()), qRgb(0, 0, 255));
    EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
    EXPECT_FALSE(PictEdit1->FRMALBUM_FLG);
    EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
    // The undo entries have to be settled before the folder is listed. One file named after the
    // new picture shows that the old picture's entries are gone.
    ASSERT_TRUE(PictEdit1->Undo.Settle());
    EXPECT_EQ(QDir(file("Temp")).entryList(QDir::Files), QStringList{"blue@1.png"});
    EXPECT_EQ(PictEdit1->Label1->text(), blue);

    // Its edits never reach the item.
    PictEdit1->TInvertBtnClick();
    dialogs.script.calls.clear();
    dialogs.script.answers = {platform::ui::Answer::No};
    PictEdit1->close();
    // The album question is missing now, because the new picture came from disk and the editor
    // dropped its album flag with the old one.
    EXPECT_EQ(questions(), QStringList{"Do you want to Save Edited Photos File ?"});
    EXPECT_EQ(centre(itemPicture(m, id)), qRgb(0, 255, 255));
}

TEST_F(EditorTest, ChkSaveEditsWritesOnlyToAPathOnDisk)
{
    TVimbrel1& m = begin();
    const QString path = picture("disk.png", Qt::blue);
    openDisk(m, path);
    PictEdit1->TInvertBtnClick();
    dialogs.script.answers = {platform::ui::Answer::Yes};
    PictEdit1->ChkSaveEdits();
    // Blue inverted is yellow, and it is read back from the file itself.
    EXPECT_EQ(centre(QImage(path)), qRgb(255, 255, 0));
    EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);

    // A stored item's bare name offers the save dialog instead of writing beside the program.
    const int id = addAlbumItem(m, Qt::red);
    openItem(m, id);
    PictEdit1->TInvertBtnClick();
    dialogs.script.calls.clear();
    dialogs.script.answers = {platform::ui::Answer::Yes};
    dialogs.script.files = {{file("chosen.png")}};
    PictEdit1->ChkSaveEdits();
    // The item's name has no folder, so writing it as it stands would create a file in the current
    // directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("stored.png")));
    EXPECT_EQ(centre(QImage(file("chosen.png"))), qRgb(0, 255, 255));

    // Yes writes even when the last Photo Settings dialog was cancelled.
    openDisk(m, path);
    script = [](TPictPrmt1& d) {
        d.FormShow();
        d.CancelBtnClick();
    };
    // The file is yellow from the first part, so inverting it gives blue again. The cancelled
    // brightness dialog then leaves CANCEL_FLG set, and that must not stop the save of the earlier
    // invert.
    PictEdit1->TInvertBtnClick();
    PictEdit1->TBrightBtnClick();
    ASSERT_TRUE(PictEdit1->CANCEL_FLG);
    dialogs.script.answers = {platform::ui::Answer::Yes};
    PictEdit1->ChkSaveEdits();
    EXPECT_EQ(centre(QImage(path)), qRgb(0, 0, 255));
}

TEST_F(EditorTest, SaveAppendsTheFiltersExtensionAndUndoKeepsNeedSave)
{
    beginAlone();
    openDisk(picture("a.png", Qt::blue));
    PictEdit1->TInvertBtnClick();
    PictEdit1->TUndoBtnClick();
    EXPECT_EQ(centre(PictEdit1->Image1->image()), qRgb(0, 0, 255));
    // Undo brings the old pixels back but does not clear the flag, so the editor still asks on
    // closing.
    EXPECT_TRUE(PictEdit1->NEEDSAVE_FLG);

    dialogs.script.files = {{file("out/saved")}};
    // The typed name has no extension, so the chosen filter supplies it: filter 8 turns saved into
    // saved.JPG.
    dialogs.script.filterChoices = {8};
    QDir().mkpath(file("out"));
    PictEdit1->TSavePicBtnClick();
    EXPECT_EQ(dialogs.script.calls.back().request.title, "Enter Name and Extension to Save Image");
    EXPECT_TRUE(QFileInfo::exists(file("out/saved.JPG")));
    EXPECT_FALSE(QImage(file("out/saved.JPG")).isNull());
    EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);

    // A folder in the way: a clear error, and the edits stay unsaved.
    PictEdit1->TInvertBtnClick();
    // A folder that already has the chosen name makes the write fail.
    QDir().mkpath(file("out/dir.png"));
    dialogs.script.files = {{file("out/dir.png")}};
    EXPECT_THROW(PictEdit1->TSavePicBtnClick(), std::exception);
    EXPECT_TRUE(PictEdit1->NEEDSAVE_FLG);
}

TEST_F(EditorTest, SliderMovesStartFromTheUnchangedPicture)
{
    beginAlone();
    openDisk(picture("a.png", QColor(100, 120, 140)));
    // Sets the adjustment code by hand and shows the dialog directly, without a button or the
    // callback, so the slider can be moved step by step.
    PictEdit1->FRMEDIT_FLG = "B";
    TPictPrmt1& d = *PictPrmt1;
    d.FormShow();
    EXPECT_EQ(d.windowTitle(), "Photo Settings - BrightNess");
    EXPECT_EQ(d.TrackBar1->minimum(), -100);
    EXPECT_EQ(d.TrackBar1->maximum(), 100);
    const QImage unchanged = d.Image1->image();
    d.TrackBar1->setValue(100);
    d.TrackBar1Change();
    EXPECT_NE(d.Image1->image(), unchanged);
    // Going to 100 and back to 0 must give the first preview again. If each move worked on the
    // previous result, channels clipped at 255 on the way up could not be restored.
    d.TrackBar1->setValue(0);
    d.TrackBar1Change();
    EXPECT_EQ(d.Image1->image().convertToFormat(QImage::Format_RGB32),
              unchanged.convertToFormat(QImage::Format_RGB32));
    d.CancelBtnClick();
}

// The dialog works on a small copy for speed of response, so OK has to run the filter again on the
// full picture. The result is compared with applying the filter directly to the 1200 x 900
// original.
TEST_F(EditorTest, ThePreviewIsASmallCopyAndOkAppliesTheValueAtFullSize)
{
    beginAlone();
    const QString path = picture("big.png", QColor(90, 160, 40), {1200, 900});
    for (const char* code : {"A", "B"}) {
        openDisk(path);
        const QImage before = PictEdit1->Image1->image();
        QSize previewSize;
        script = [&](TPictPrmt1& d) {
            d.FormShow();
            d.TrackBar1->setValue(50);
            d.TrackBar1Change();
            // Read while the dialog is still in use, before OK ends it.
            previewSize = d.Image1->image().size();
            d.OKBtnClick();
        };
        if (code[0] == 'A')
            PictEdit1->SwirlBtnClick();
        else
            PictEdit1->TBrightBtnClick();
        // The limits of 241 x 103 are in logical pixels; on a screen with a ratio of 2 the preview
        // may be 482 x 206 real pixels.
        const qreal ratio = PictPrmt1->devicePixelRatioF();
        EXPECT_LE(previewSize.width(), qCeil(241 * ratio)) << code;
        EXPECT_LE(previewSize.height(), qCeil(103 * ratio)) << code;
        // A slider value of 50 reaches both of these filters as 0.5.
        EXPECT_EQ(PictEdit1->Image1->image(),
                  applyFilter(*adjustmentFor(QLatin1Char(code[0])), before, 0.5))
            << code;
    }
}

// Goes through the adjustment table and accepts each dialog untouched. What comes out depends on
// the entry's route: the picture unchanged, the filter applied at its start value, or a rotation.
TEST_F(EditorTest, OkWithoutTouchingTheSliderPerCode)
{
    beginAlone();
    const QString path = picture("a.png", QColor(100, 120, 140), {60, 40});
    for (const Adjustment& a : adjustments()) {
        // Resizing records two entries instead of one and has a test of its own.
        if (a.route == ResultRoute::Resize)
            continue;
        openDisk(path);
        PictEdit1->NEEDSAVE_FLG = false;
        const QImage before = PictEdit1->Image1->image();
        const int entries = PictEdit1->IMAGE_ARRPOS();
        // Cleared so that the check below proves the button itself set the code. A table entry
        // with no case in the switch leaves it empty and fails there.
        PictEdit1->FRMEDIT_FLG.clear();
        switch (a.code.toLatin1()) {
        case 'B':
            PictEdit1->TBrightBtnClick();
            break;
        case 'C':
            PictEdit1->TContrstBtnClick();
            break;
        case 'H':
            PictEdit1->THueBtnClick();
            break;
        case 'L':
            PictEdit1->BlurBtnClick();
            break;
        case 'S':
            PictEdit1->SharpBtnClick();
            break;
        case 'W':
            PictEdit1->WaveBtnClick();
            break;
        case 'I':
            PictEdit1->RippleBtnClick();
            break;
        case 'M':
            PictEdit1->MagnBtnClick();
            break;
        case 'A':
            PictEdit1->SwirlBtnClick();
            break;
        case 'N':
            PictEdit1->BandsBtnClick();
            break;
        case 'E':
            PictEdit1->TEmBossBtnClick();
            break;
        case 'P':
            PictEdit1->TPencilBtnClick();
            break;
        case 'D':
            PictEdit1->TPaperBtnClick();
            break;
        case 'T':
            PictEdit1->TToonBtnClick();
            break;
        case 'O':
            PictEdit1->RotateBtnClick();
            break;
        }
        const char code = a.code.toLatin1();
        EXPECT_EQ(PictEdit1->FRMEDIT_FLG, QString(a.code)) << code;
        EXPECT_TRUE(PictEdit1->NEEDSAVE_FLG) << code;
        EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), entries + 1) << code;
        const QImage after = PictEdit1->Image1->image();
        // Even where the picture stays the same, the checks above expect one undo entry and the
        // unsaved flag, because OK was pressed.
        if (a.route == ResultRoute::Preview)
            EXPECT_EQ(after, before) << code;
        else if (a.route == ResultRoute::FilterAgain)
            EXPECT_EQ(after, applyFilter(a, before, a.start)) << code;
        else
            EXPECT_EQ(after.size(), rotatePicture(before, 10).size()) << code;
    }
}

// The slider is moved to its end and the preview drawn before cancelling, so a preview that leaked
// into the editor's picture would show.
TEST_F(EditorTest, CancelAddsNothing)
{
    beginAlone();
    openDisk(picture("a.png", Qt::blue));
    script = [](TPictPrmt1& d) {
        d.FormShow();
        d.TrackBar1->setValue(d.TrackBar1->maximum());
        d.TrackBar1Change();
        d.CancelBtnClick();
    };
    const QImage before = PictEdit1->Image1->image();
    PictEdit1->SwirlBtnClick();
    EXPECT_TRUE(PictEdit1->CANCEL_FLG);
    EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
    EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
    EXPECT_EQ(PictEdit1->Image1->image(), before);
}

TEST_F(EditorTest, ResizeKeepsProportionsRecordsTwoEntriesAndUndoes)
{
    beginAlone();
    struct Case {
        QSize size;
        bool byHeight;
        int typed, other;
    };
    // The two small cases fix the rounding of halves to the even number: width 5 of a 4 x 2
    // picture gives height 2.5, which becomes 2, and width 7 gives 3.5, which becomes 4.
    const Case cases[] = {
        {{1000, 500}, false, 400, 200},
        {{1000, 500}, true, 300, 600},
        {{4, 2}, false, 5, 2},
        {{4, 2}, false, 7, 4},
    };
    for (const Case& c : cases) {
        openDisk(picture("r.png", Qt::darkCyan, c.size));
        const QImage before = PictEdit1->Image1->image();
        script = [&c](TPictPrmt1& d) {
            d.FormShow();
            EXPECT_FALSE(d.SPWIDTH->isHidden());
            EXPECT_EQ(d.SPWIDTH->value(), c.size.width());
            EXPECT_EQ(d.SPHEIGHT->value(), c.size.height());
            (c.byHeight ? d.SPHEIGHT : d.SPWIDTH)->setValue(c.typed);
            // The other box follows as soon as one is set, before OK, so the user sees the final
            // size.
            EXPECT_EQ((c.byHeight ? d.SPWIDTH : d.SPHEIGHT)->value(), c.other);
            d.OKBtnClick();
        };
        PictEdit1->ResizeBtnClick();
        const QSize expected = c.byHeight ? QSize(c.other, c.typed) : QSize(c.typed, c.other);
        EXPECT_EQ(PictEdit1->Image1->image().size(), expected);
        // One entry for opening and two for a single resize. The one undo below must still lead
        // straight back to the original size and pixels.
        EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 3);
        PictEdit1->TUndoBtnClick();
        EXPECT_EQ(PictEdit1->Image1->image(), before);
    }
    EXPECT_EQ(PictPrmt1->SPWIDTH->maximum(), 4800);
    EXPECT_EQ(PictPrmt1->SPHEIGHT->maximum(), 2400);

    // 0 is refused with a clear error; the picture stays.
    script = [](TPictPrmt1& d) {
        d.FormShow();
        d.SPWIDTH->setValue(0);
        d.OKBtnClick();
    };
    const QImage before = PictEdit1->Image1->image();
    // Called directly, the handler lets the error through as an exception; pressed as a button, as
    // in the next test, it becomes a notice.
    EXPECT_THROW(PictEdit1->ResizeBtnClick(), std::exception);
    EXPECT_EQ(PictEdit1->Image1->image(), before);
}

// An adjustment that fails says why when its dialog closes and leaves the picture as it was:
// no undo entry, and the unsaved-edits flag as before. A line turned by 45 degrees fills a square
// of more pixels than a filter takes; a resize to 0 is refused.
TEST_F(EditorTest, AFailedAdjustmentSaysWhyAndChangesNothing)
{
    beginAlone();
    openDisk(picture("line.png", Qt::darkRed, {11600, 1}));
    script = [](TPictPrmt1& d) {
        d.FormShow();
        // The slider counts hundredths of a degree, so 4500 is 45 degrees.
        d.TrackBar1->setValue(4500);
        d.OKBtnClick();
    };
    PictEdit1->RotateBtn->click();
    ASSERT_TRUE(dialogs.script.notices().isEmpty());
    // A line of 11600 pixels at 45 degrees needs about 11600 / 1.414, or 8200, pixels each way. At
    // four bytes a pixel that is some 269 million bytes, which the assertion compares with the
    // limit in megabytes shifted to bytes.
    const QSize turned = PictEdit1->Image1->image().size();
    ASSERT_GT(qint64(turned.width()) * turned.height() * 4,
              qint64(platform::image::kAllocationLimitMB) << 20);

    // A null answer marks a button that opens no settings dialog; says is a piece of the notice
    // the user should get.
    struct Case {
        const char* name;
        QToolButton* button;
        std::function<void(TPictPrmt1&)> answer;
        const char* says;
    };
    const auto moveSlider = [](TPictPrmt1& d) {
        d.FormShow();
        d.TrackBar1->setValue(d.TrackBar1->maximum());
        d.TrackBar1Change(); // the small preview is drawn; the full picture is refused
        d.OKBtnClick();
    };
    const auto resizeToZero = [](TPictPrmt1& d) {
        d.FormShow();
        d.SPWIDTH->setValue(0);
        d.OKBtnClick();
    };
    // The notice names the filter that failed, not the button, so the brightness button reports
    // Contrast.
    const Case cases[] = {
        {"blur", PictEdit1->BlurBtn, moveSlider, "too large for the filter \"BoxBlur\""},
        {"bright", PictEdit1->TBrightBtn, moveSlider, "too large for the filter \"Contrast\""},
        {"invert", PictEdit1->TInvertBtn, nullptr, "too large for the filter \"Invert\""},
        {"resize", PictEdit1->ResizeBtn, resizeToZero, "cannot be resized to 0 x 0"},
    };
    // Both starting states are needed: a failure must not set the flag on an unedited picture, nor
    // clear it on one with earlier edits.
    for (const bool hadEdits : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hadEdits ? " with edits" : " without edits"));
            PictEdit1->NEEDSAVE_FLG = hadEdits;
            dialogs.script.calls.clear();
            const QImage before = PictEdit1->Image1->image();
            const int entries = PictEdit1->IMAGE_ARRPOS();
            if (c.answer)
                script = c.answer;
            c.button->click();
            ASSERT_EQ(dialogs.script.notices().size(), 1);
            EXPECT_TRUE(dialogs.script.notices()[0].contains(c.says))
                << dialogs.script.notices()[0].toStdString();
            EXPECT_EQ(PictEdit1->Image1->image(), before);
            EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), entries);
            EXPECT_EQ(PictEdit1->NEEDSAVE_FLG, hadEdits);
            // One file per undo entry, so a failed change has left no stray file behind either.
            EXPECT_EQ(QDir(file("Temp")).entryList(QDir::Files).size(), entries);
        }
    }
}

// A change whose undo entry cannot be written is taken back, so an undo never skips it.
TEST_F(EditorTest, AChangeWithoutItsUndoEntryIsTakenBack)
{
    beginAlone();
    openDisk(picture("a.png", QColor(10, 200, 99)));
    // The entry for the opened picture has to be finished before its folder is taken away.
    ASSERT_TRUE(PictEdit1->Undo.Settle());
    // A file where the undo folder should be.
    ASSERT_TRUE(QDir(file("Temp")).removeRecursively());
    // With a plain file of that name in place the folder cannot be created again, so writing the
    // next undo entry fails.
    QFile blocker(file("Temp"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Covers a filter with a dialog, one without, and a rotation. The change itself succeeds in
    // each; only recording it fails, and then picture, position and flag must be as before.
    for (QToolButton* b : {PictEdit1->BlurBtn, PictEdit1->TInvertBtn, PictEdit1->RotateBtn}) {
        SCOPED_TRACE(b->objectName().toStdString());
        PictEdit1->NEEDSAVE_FLG = false;
        dialogs.script.calls.clear();
        const QImage before = PictEdit1->Image1->image();
        b->click();
        EXPECT_EQ(dialogs.script.notices().size(), 1);
        EXPECT_EQ(PictEdit1->Image1->image(), before);
        EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
        EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
    }
}

TEST_F(EditorTest, InvertTwiceGivesTheColoursBackWithTwoEntries)
{
    beginAlone();
    openDisk(picture("a.png", QColor(10, 200, 99)));
    const QImage before = PictEdit1->Image1->image();
    PictEdit1->TInvertBtnClick();
    PictEdit1->TInvertBtnClick();
    // The second invert restores the pixels, for example 10 to 245 and back to 10, but it is still
    // a step of its own: one entry for opening and two for the edits.
    EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 3);
    EXPECT_EQ(PictEdit1->Image1->image().convertToFormat(QImage::Format_RGB32), before);
}

TEST_F(EditorTest, TheEditorStaysOnTopAndHelpOpensItsTopic)
{
    TVimbrel1& m = begin();
    EXPECT_TRUE(PictEdit1->windowFlags() & Qt::WindowStaysOnTopHint);
    // The editor stays above other windows, so the dialog has to be its child; Qt keeps a dialog
    // above its parent, and otherwise it could open hidden behind the editor.
    EXPECT_EQ(PictPrmt1->parentWidget(), PictEdit1);
    EXPECT_TRUE(PictEdit1->TSendBtn->isEnabled());
    EXPECT_TRUE(PictEdit1->TPrintBtn->isEnabled());
    PictEdit1->THelpBtnClick();
    EXPECT_TRUE(HelpWin1->isVisible());
    EXPECT_EQ(HelpWin1->CurrentTopic(), 6);
    EXPECT_FALSE(m.state.help.FRMEDITPRNT_FLG); // used up by the help window
}

// A picture shows at its own size from the top-left corner with the scroll area sized to it,
// even after a larger picture that was scrolled to its far corner.
TEST_F(EditorTest, APictureShowsFromTheTopLeftCornerWhateverCameBefore)
{
    TVimbrel1& m = begin();
    openDisk(m, picture("big.png", Qt::darkGreen, {4000, 3000}));
    ASSERT_TRUE(PictEdit1->isVisible());
    platform::ui::ImageView* view = PictEdit1->Image1;
    // QScrollArea places its widget inside a viewport, so the area is the grandparent of the
    // picture view.
    QWidget* viewport = view->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(viewport->parentWidget());
    ASSERT_NE(area, nullptr);
    QApplication::processEvents();
    // Scrolls to the far corner so that an offset kept from this picture would show up in the next
    // ones.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_GT(area->verticalScrollBar()->value(), 0);

    const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    struct Case {
        const char* name;
        QColor colour;
        QSize size;
    };
    for (const Case& c :
         {Case{"album.png", Qt::red, {1024, 683}}, Case{"small.png", Qt::blue, {200, 100}}}) {
        SCOPED_TRACE(c.name);
        openDisk(m, picture(c.name, c.colour, c.size));
        QApplication::processEvents();
        EXPECT_EQ(view->size(), c.size);
        // The picture's first pixel must be at the viewport's corner, which fails if it is centred
        // or the old scroll offset is still in force.
        EXPECT_EQ(view->mapTo(viewport, view->shownRect().topLeft()), QPoint(0, 0));
        const QImage shown = viewport->grab().toImage();
        if (!shots.isEmpty()) {
            PictEdit1->grab().save(shots + "/editor-after-big-" + c.name);
        }
        EXPECT_EQ(shown.pixel(2, 2) | 0xff000000, c.colour.rgb());
        // A picture may be larger than the viewport, so the far probe is placed three pixels
        // inside whichever part is visible.
        const QSize inView = c.size.boundedTo(shown.size());
        EXPECT_EQ(shown.pixel(inView.width() - 3, inView.height() - 3) | 0xff000000,
                  c.colour.rgb());
        // Looks just outside the picture, at 205, 105 for the 200 x 100 one. The condition keeps
        // that position within the grabbed image and skips pictures that fill the view.
        if (c.size.width() + 10 < shown.width() && c.size.height() + 10 < shown.height()) {
            EXPECT_NE(shown.pixel(c.size.width() + 5, c.size.height() + 5) | 0xff000000,
                      c.colour.rgb()); // nothing stretched or centred
        }
    }

    // Stretched by a double click it fills the area; back at its own size, top-left again.
    PictEdit1->Image1DblClick();
    QApplication::processEvents();
    EXPECT_EQ(view->size(), viewport->size());
    PictEdit1->Image1DblClick();
    QApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(200, 100));
    EXPECT_EQ(view->mapTo(viewport, QPoint(0, 0)), QPoint(0, 0));
}

// A switch left on for the last picture does not draw on the next: a new picture starts with
// drawing off, so a click on it adds no dot and no undo entry.
TEST_F(EditorTest, ANewPictureStartsWithDrawingOff)
{
    TVimbrel1& m = begin();
    // Each of these leaves drawing on when clicked, whether it is an on/off switch or a tool.
    QToolButton* const switches[] = {PictEdit1->TDOnOff, PictEdit1->TDDots, PictEdit1->TDrwOnOffBtn,
                                     PictEdit1->TDrwOnOffBtn2, PictEdit1->TDMergeBtn};
    // Goes up twice per round, so each picture gets a file name of its own: a0, b1, a2 and so on.
    int n = 0;
    for (QToolButton* on : switches) {
        SCOPED_TRACE(on->objectName().toStdString());
        openDisk(m, picture(QStringLiteral("a%1.png").arg(n++), Qt::black, {300, 200}));
        on->click();
        ASSERT_TRUE(PictEdit1->DRAW_FLG);
        const QString next = picture(QStringLiteral("b%1.png").arg(n++), Qt::black, {300, 200});
        openDisk(m, next);
        EXPECT_FALSE(PictEdit1->DRAW_FLG);
        EXPECT_FALSE(PictEdit1->DRAW2_FLG);
        EXPECT_FALSE(PictEdit1->DRAW4_FLG);
        EXPECT_TRUE(PictEdit1->DRAW_MODE.isEmpty());
        // A real click, which would paint or at least record an entry if drawing had stayed on.
        QTest::mouseClick(PictEdit1->Image1, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(PictEdit1->Image1->image(),
                  QImage(next).convertToFormat(PictEdit1->Image1->image().format()));
        EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
        EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
    }
}

// A large photo is written off the UI thread: meanwhile the editor shows a progress dialog
// modal to it alone, the program keeps serving events, and no other window can hand the
// editor a picture.
TEST_F(EditorTest, SavingALargePhotoRunsOffTheUiThreadWithTheEditorShowingIt)
{
    TVimbrel1& m = begin();
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb(x & 255, y & 255, (x * y) & 255); // compresses slowly, as photos do
    }
    const QString path = file("photo.png");
    // For PNG a quality of 100 means hardly any compression, so preparing the file stays quick.
    ASSERT_TRUE(photo.save(path, "png", 100));
    openDisk(m, path);
    PictEdit1->TInvertBtnClick();
    ASSERT_TRUE(PictEdit1->NEEDSAVE_FLG);
    const QString other = picture("other.png", Qt::red);
    const QString target = file("saved.png");

    // Filled in while the save runs and checked after it. The starting values are the failing
    // ones, so a callback that never ran cannot pass.
    struct Seen {
        bool ran = false, shown = false, modalToTheEditorOnly = false, fileYet = true;
        QString text, refusal;
        QSize picture;
    } seen;
    // The click on the save button returns only when the save is over, so this timer can fire
    // before the checks only if events are served during the write.
    QTimer::singleShot(0, [&] {
        seen.ran = true;
        auto* busy = PictEdit1->findChild<QProgressDialog*>("BusyProgress");
        if (!busy)
            return;
        seen.shown = busy->isVisible();
        seen.text = busy->labelText();
        seen.modalToTheEditorOnly = QApplication::activeModalWidget() == busy &&
                                    busy->windowModality() == Qt::WindowModal &&
                                    busy->parentWidget() == PictEdit1 &&
                                    !PictEdit1->isAncestorOf(&m);
        // The target must not be visible under its own name until the save has finished.
        seen.fileYet = QFileInfo::exists(target);
        // The Select tab hands the editor another file meanwhile.
        try {
            // The load has to be refused with an error. Accepting it would replace the picture,
            // and clear its unsaved state, while the old one is still being written.
            PictEdit1->LoadPictureFile(other);
        } catch (const std::exception& e) {
            seen.refusal = QString::fromUtf8(e.what());
        }
        seen.picture = PictEdit1->Image1->image().size();
    });
    dialogs.script.files = {{target}};
    PictEdit1->TSavePicBtn->click();

    EXPECT_TRUE(seen.ran); // events were served while the photo was written
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.text.contains("Saving the photo to " + target)) << seen.text.toStdString();
    EXPECT_TRUE(seen.modalToTheEditorOnly);
    EXPECT_FALSE(seen.fileYet);
    EXPECT_TRUE(seen.refusal.contains("still saving")) << seen.refusal.toStdString();
    EXPECT_EQ(seen.picture, QSize(4000, 3000));

    EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
    EXPECT_EQ(QImage(target).size(), QSize(4000, 3000));
    EXPECT_EQ(QImage(target).pixel(1, 1) | 0xff000000, qRgb(254, 254, 254)); // inverted
    // The progress dialog may be deleted or just hidden after the save; what matters is that
    // nothing modal still blocks the editor.
    const auto* busy = PictEdit1->findChild<QProgressDialog*>("BusyProgress");
    EXPECT_TRUE(busy == nullptr || !busy->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // After the save the editor takes pictures again.
    PictEdit1->LoadPictureFile(other);
    EXPECT_EQ(PictEdit1->Image1->image().size(), QSize(40, 30));
}
