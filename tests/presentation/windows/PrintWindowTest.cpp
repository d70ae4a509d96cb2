// The print window alone, and inside the whole program for the windows that open it and the help
// it opens: what it shows for the current file and tab, the preview bars, what OK prints (on a
// recording printer) and what it refuses.

#include "AppFixture.h"
#include "support/WindowAlone.h"

#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/help/HelpWin.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "presentation/PictEdit.h"
#include "presentation/PrntPrmpt.h"
#include "sharing/ShareTab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

using platform::print::RecordingCanvas;

namespace {

// Hands the window's print jobs to a recorder the test keeps.
class ForwardingCanvas : public platform::print::PrintCanvas {
public:
    // Takes the recorder by reference: the window owns the canvas it is given, while the recorder
    // belongs to the fixture and is read after the canvas has gone.
    explicit ForwardingCanvas(RecordingCanvas& r) : r_(r) {}
    void BeginDoc() override
    {
        // The title is set on this wrapper, so it has to be handed on here, before the job begins;
        // the recorder would not get it otherwise.
        r_.SetTitle(Title());
        r_.BeginDoc();
    }
    void NewPage() override { r_.NewPage(); }
    void EndDoc() override { r_.EndDoc(); }
    void Abort() override { r_.Abort(); }
    bool Printing() const override { return r_.Printing(); }
    QSize PageSize() const override { return r_.PageSize(); }
    int Resolution() const override { return r_.Resolution(); }
    void SetFontSize(int points) override { r_.SetFontSize(points); }
    int FontSize() const override { return r_.FontSize(); }
    QSize TextExtent(const QString& text) const override { return r_.TextExtent(text); }
    void TextRect(const QRect& rect, const QString& text) override { r_.TextRect(rect, text); }
    void StretchDraw(const QRect& d, const QImage& p, const QRect& s) override
    {
        r_.StretchDraw(d, p, s);
    }

private:
    RecordingCanvas& r_;
};

// A PDF printer that keeps the rectangle of every text, measured with the fonts that print.
class MeasuredPdf : public platform::print::PdfCanvas {
public:
    MeasuredPdf(const QString& path, const QPageSize& page, const QMarginsF& unprintable,
                std::map<QString, QRect>& texts)
        : PdfCanvas(path, page, 600, unprintable), texts_(texts)
    {
    }
    void TextRect(const QRect& rect, const QString& text) override
    {
        // The text itself is the key, so a text drawn twice keeps its last rectangle. The map
        // belongs to the test and outlives the canvas.
        texts_[text] = rect;
        PdfCanvas::TextRect(rect, text);
    }

private:
    std::map<QString, QRect>& texts_;
};

// The right edge, in points, of the first word of the PDF's first page equal to word (-1 when
// none), as poppler lays the page out.
double wordRight(const QString& pdf, const QString& word)
{
    QByteArray out;
    // EXPECT is used because ASSERT needs a function that returns void. If the run fails and gives
    // no output, the result is -1, which also fails the caller's check for a positive edge.
    EXPECT_EQ(qmtest::runProgram("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}, &out), 0);
    // The part between xMax and the word may not contain a closing bracket, so the number comes
    // from the word's own tag and not from an earlier one. escape() keeps characters such as the
    // slash in "Added/Updated" literal.
    const QRegularExpression re(
        QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Runs the print window in one of two settings: begin() builds it by itself, beginInProgram()
// starts the whole application. One of them must come first in a test, as both install the
// recording printer and the helpers depend on what they set up. state() and tables() look at alone
// to find the setting in use, so the same steps work in both.
class PrintWindowTest : public AppFixture {
protected:
    void TearDown() override
    {
        // The window was built on the state, main window and tables held by alone, so it must be
        // destroyed before them, and both before the base fixture cleans up.
        window.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The print window alone: the main tab is the Select tab and the album names are `albums`.
    void begin()
    {
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        alone->openItemTables();
        catalogue::Catalogue& cat = alone->cat;
        // These functions answer what the window would otherwise ask the main program. albums is
        // read at each call, so a test can change the list and then show the window again.
        PrintWindowLinks links{[] { return TPrntPrmpt1::kSelectTab; }, [this] { return albums; },
                               [&cat] { return cat.ClientDataSet1.FileName(); },
                               [] { return QPoint(); }};
        window = std::make_unique<TPrntPrmpt1>(alone->state, alone->main, cat, std::move(links));
        // recordPrints() reaches the window through the global PrntPrmpt1, so it has to wait until
        // the window has been constructed.
        recordPrints();
    }
    // The whole program, for the windows that open this one and what it opens.
    TVimbrel1& beginInProgram()
    {
        TVimbrel1& m = start();
        recordPrints();
        return m;
    }
    void recordPrints()
    {
        // Each call gives a new wrapper around the same recorder and is counted, so a test can
        // tell that OK stopped before it even asked for a printer.
        PrntPrmpt1->Printer = [this] {
            ++printersMade;
            return std::make_unique<ForwardingCanvas>(recorder);
        };
    }
    catalogue::SharedState& state() { return alone ? alone->state : Vimbrel1->state; }
    catalogue::Catalogue& tables() { return alone ? alone->cat : Vimbrel1->catalogue; }
    void selectDiskFile(const QString& path) { catalogue::selectDiskFile(state(), path); }
    // Shows the print window afresh for the current file.
    void showPrint()
    {
        // The window picks its tab and loads the current file when it is shown. Showing a visible
        // window has no effect, hence the close first.
        PrntPrmpt1->close();
        PrntPrmpt1->show();
    }
    // Stores a picture filled with the colour `stored`, whatever the file at path holds, so a test
    // can tell which of the two was printed. The file need not exist. The ID is read while the new
    // row is still the current one, and the table is saved so that the print window can read the
    // row from the file.
    int addItem(const QString& list, const QString& path, QColor stored)
    {
        auto& t = tables().ClientDataSet1;
        t.Append();
        t.FieldByName("MediaList").SetAsString(list);
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString(QFileInfo(path).fileName());
        t.FieldByName("Description").SetAsString("about " + QFileInfo(path).fileName());
        t.FieldByName("Path").SetAsString(path);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(stored);
        t.FieldByName("Image").SetAsImage(img);
        t.Post();
        t.SaveToFile();
        return t.FieldByName("ID").AsInteger();
    }

    // The page measures 80000 by 100000 canvas units; the expected print positions are worked out
    // from these two numbers.
    RecordingCanvas recorder{{80000, 100000}};
    int printersMade = 0;
    QStringList albums;
    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<TPrntPrmpt1> window;
};

} // namespace

TEST_F(PrintWindowTest, TheThreePrintButtonsOpenTheWindow)
{
    TVimbrel1& m = beginInProgram();
    QToolButton* buttons[] = {m.Select().TPrintBtn, m.Organize().TOPrintBtn, PictEdit1->TPrintBtn};
    for (QToolButton* b : buttons) {
        // Without this the window opened by the first button would still be visible and the later
        // buttons would pass without doing anything.
        PrntPrmpt1->close();
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        b->click();
        EXPECT_TRUE(PrntPrmpt1->isVisible()) << b->objectName().toStdString();
    }
    EXPECT_EQ(PrntPrmpt1->windowTitle(), "Print Pictures, Favorites, and Slide Show Selections");
    EXPECT_EQ(PrntPrmpt1->pos(), m.pos());
}

TEST_F(PrintWindowTest, ASelectedPictureIsPreviewedAndPrintedWhereItIsPlaced)
{
    begin();
    const QString path = picture("photo.png", Qt::red, {100, 80});
    selectDiskFile(path);
    alone->main.SetStatus(path);
    showPrint();
    EXPECT_EQ(PrntPrmpt1->TabControl1->currentWidget(), PrntPrmpt1->TabItem1);
    EXPECT_EQ(PrntPrmpt1->Edit1->text(), "Picture of " + path);
    EXPECT_EQ(PrntPrmpt1->Edit2->text(), path + " Description");
    EXPECT_EQ(PrntPrmpt1->Label7->text(), PrntPrmpt1->Edit1->text());
    EXPECT_EQ(PrntPrmpt1->Label9->text(), PrntPrmpt1->Edit2->text());
    // Shrunk to the picture and centred on the paper.
    const QRect r = PrntPrmpt1->Image1->geometry();
    const QSize paper = PrntPrmpt1->Panel1->size();
    EXPECT_EQ(r.size(), QSize(100, 80));
    EXPECT_EQ(r.topLeft(), QPoint((paper.width() - 100) / 2, (paper.height() - 80) / 2));

    // Changed after the window was shown, so the print has to take the text from the box when OK
    // is pressed and not the one filled in on opening.
    PrntPrmpt1->Edit2->setText("A red square");
    PrntPrmpt1->OKBtnClick();
    ASSERT_EQ(recorder.pictures.size(), 1u);
    EXPECT_EQ(recorder.pictures[0].centre, QColor(Qt::red));
    const QRect dest = recorder.pictures[0].dest;
    // The preview paper stands for the whole page, so each direction has its own scale. On a paper
    // 400 pixels wide, a picture 100 pixels wide would print 100 * 80000 / 400 = 20000 units wide.
    EXPECT_EQ(dest.left(), qRound(r.x() * 80000.0 / paper.width()));
    EXPECT_EQ(dest.width(), qRound(100 * 80000.0 / paper.width()));
    EXPECT_EQ(dest.height(), qRound(80 * 100000.0 / paper.height()));
    EXPECT_EQ(recorder.docTitle, "Picture of " + path);
    ASSERT_NE(recorder.find("A red square"), nullptr);
    EXPECT_TRUE(recorder.ended);
    EXPECT_TRUE(PrntPrmpt1->isVisible()); // stays open after printing
}

TEST_F(PrintWindowTest, BarsSizeOrMoveThePicture)
{
    begin();
    selectDiskFile(picture("big.png", Qt::blue, {2000, 2000}));
    showPrint();
    PrntPrmpt1->HScrollBar->setValue(50);
    // In size mode the bar is a percentage of WKWIDTH, cut to whole pixels: a WKWIDTH of 333 at 50
    // would give 166.
    EXPECT_EQ(PrntPrmpt1->Image1->width(), int(PrntPrmpt1->WKWIDTH * 50 / 100));
    PrntPrmpt1->RDPOS->click();
    EXPECT_TRUE(PrntPrmpt1->RDPOS_FLG);
    EXPECT_FALSE(PrntPrmpt1->RDSIZE_FLG);
    PrntPrmpt1->VScrollBar->setValue(40);
    // In position mode the top edge is a percentage of WKHEIGHT less 25: a height of 500 at 40
    // would give 200 - 25 = 175. At 0 the sum is -25, which is where the fallback checked next
    // comes in.
    EXPECT_EQ(PrntPrmpt1->Image1->y(), int(PrntPrmpt1->WKHEIGHT * 40 / 100) - 25);
    PrntPrmpt1->VScrollBar->setValue(0); // above the paper: back to 44
    EXPECT_EQ(PrntPrmpt1->Image1->y(), 44);
}

TEST_F(PrintWindowTest, TheEditorsPrintPrintsThePictureAsStoredNotTheEdits)
{
    TVimbrel1& m = beginInProgram();
    // From the Select tab: the file; from the Organize tab: the album item's stored picture.
    const QString disk = picture("disk.png", Qt::red);
    m.SelectDiskFile(disk);
    m.ProcessFile(disk);
    m.ProcessFile2(disk);
    ASSERT_TRUE(PictEdit1->isVisible());
    // Inverting turns red into cyan, so a red print proves that the edit was left out.
    PictEdit1->TInvertBtnClick();
    PrntPrmpt1->close();
    PictEdit1->TPrintBtnClick();
    PrntPrmpt1->OKBtnClick();
    ASSERT_EQ(recorder.pictures.size(), 1u);
    EXPECT_EQ(recorder.pictures[0].centre, QColor(Qt::red));

    const QString itemPath = picture("item.png", Qt::yellow);
    // The file is yellow and the stored picture green, while the earlier print was red, so the
    // colour printed names its source.
    const int id = addItem("Photo Album 1", itemPath, Qt::green);
    m.TabControl1->setCurrentIndex(TPrntPrmpt1::kOrganizeTab);
    auto& c = m.state.current;
    // Sets by hand what marks an album item as current: the flag, the row's ID as the tag and the
    // path. The tag leads to the stored picture; the path is what USEIMGPATH_FLG switches to
    // further down.
    c.FRMALBUM_FLG = true;
    c.CURRENT_TAG = id;
    c.CURRFILE_PATH = itemPath;
    showPrint();
    PrntPrmpt1->OKBtnClick();
    // One picture and not two, although this is the second job: the recorder holds the latest job
    // alone.
    ASSERT_EQ(recorder.pictures.size(), 1u);
    EXPECT_EQ(recorder.pictures[0].centre, QColor(Qt::green));
    m.state.options.USEIMGPATH_FLG = true; // the file instead
    showPrint();
    PrntPrmpt1->OKBtnClick();
    EXPECT_EQ(recorder.pictures[0].centre, QColor(Qt::yellow));
}

TEST_F(PrintWindowTest, AnUnreadablePictureKeepsTheLastPreview)
{
    begin();
    selectDiskFile(picture("good.png", Qt::red));
    showPrint();
    // A copied QImage keeps its pixels whatever the window loads afterwards, so it can serve as
    // the reference.
    const QImage before = PrntPrmpt1->Picture();
    selectDiskFile(file("camera-named-this.jpg")); // does not exist
    showPrint();
    EXPECT_EQ(PrntPrmpt1->Picture(), before);
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].startsWith("Cannot show the picture to print"));
}

TEST_F(PrintWindowTest, TextFilesArePrintedAndBinaryFilesRefused)
{
    begin();
    selectDiskFile(data.write("notes.txt", "first\nsecond\n"));
    showPrint();
    EXPECT_EQ(PrntPrmpt1->TabControl1->currentWidget(), PrntPrmpt1->TabItem3);
    EXPECT_EQ(PrntPrmpt1->Memo1->toPlainText(), "first\nsecond");
    // A widget's palette is settled when it is polished, so that is forced before the colour is
    // read.
    PrntPrmpt1->Memo1->ensurePolished();
    EXPECT_EQ(PrntPrmpt1->Memo1->palette().color(QPalette::Text), QColor(0, 0, 0x8B));
    PrntPrmpt1->OKBtnClick();
    EXPECT_EQ(recorder.docTitle, "Print - notes.txt");
    EXPECT_NE(recorder.find("second"), nullptr);

    // The length is passed because the data begins with zero bytes, where a plain C string would
    // end. The name ends in .txt like the accepted file, so it is the contents that cause the
    // refusal.
    selectDiskFile(data.write("clip.txt", QByteArray("\0\0\0 ftypisom", 12)));
    showPrint();
    EXPECT_TRUE(PrntPrmpt1->Memo1->toPlainText().isEmpty());
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].contains("clip.txt"));
    // The first half has already used a printer, so the count is compared with its value here and
    // not with zero.
    const int made = printersMade;
    PrntPrmpt1->OKBtnClick();
    EXPECT_EQ(printersMade, made); // nothing printed
}

TEST_F(PrintWindowTest, AlbumTabPrintsTheChosenAlbumAndNothingWithoutOne)
{
    begin();
    albums.clear();
    showPrint(); // no current file: the album tab
    EXPECT_EQ(PrntPrmpt1->TabControl1->currentWidget(), PrntPrmpt1->TabItem2);
    PrntPrmpt1->OKBtnClick();
    EXPECT_EQ(printersMade, 0);

    // The apostrophe would break a filter that puts the album name in quotes without escaping it.
    // The second album shares the table, so its row must be absent from the print.
    addItem("Trip's end", file("nowhere.png"), Qt::red);
    addItem("Other", file("elsewhere.png"), Qt::red);
    albums = {"Trip's end", "Other"};
    showPrint();
    EXPECT_EQ(PrntPrmpt1->CMBALBUMS->currentText(), "Trip's end");
    PrntPrmpt1->OKBtnClick();
    EXPECT_EQ(recorder.docTitle, "Trip's end");
    EXPECT_NE(recorder.find("about nowhere.png"), nullptr);
    EXPECT_EQ(recorder.find("about elsewhere.png"), nullptr);
    EXPECT_NE(recorder.find("Picture Description"), nullptr);
    EXPECT_FALSE(PrntPrmpt1->ClientDataSet1.Active()); // closed after printing
}

// The item table is ours however large the albums make it: past the 1 GiB cap of files from
// outside, an album still prints, its pictures read one at a time.
TEST_F(PrintWindowTest, AnAlbumPrintsFromAnItemTableLargerThanTheOutsideCap)
{
    begin();
    addItem("Big trip", file("big.png"), Qt::blue);
    const QString items = tables().ClientDataSet1.FileName();
    // Free pages left behind by deleted values make a valid file of 1.1 GiB.
    QByteArray out;
    // Three values of 380,000,000 bytes come to 1,140,000,000, above the 1,073,741,824 of 1 GiB.
    // SQLite keeps freed pages in the file unless it is vacuumed, so deleting the rows does not
    // shrink it.
    ASSERT_EQ(qmtest::runProgram("sqlite3",
                                 {items, "INSERT INTO meta VALUES('pad1', zeroblob(380000000)), "
                                         "('pad2', zeroblob(380000000)), ('pad3', "
                                         "zeroblob(380000000)); DELETE FROM meta WHERE key LIKE "
                                         "'pad%'"},
                                 &out),
              0)
        << out.constData();
    // Guards the premise: with a smaller file the rest would pass without going near the cap.
    ASSERT_GT(QFileInfo(items).size(), qint64(1) << 30);
    albums = {"Big trip"};
    showPrint();
    PrntPrmpt1->OKBtnClick();
    EXPECT_EQ(dialogs.script.notices(), QStringList());
    EXPECT_EQ(recorder.docTitle, "Big trip");
    EXPECT_NE(recorder.find("about big.png"), nullptr);
    EXPECT_FALSE(PrntPrmpt1->ClientDataSet1.Active());
    EXPECT_GT(QFileInfo(items).size(), qint64(1) << 30); // read, never written
}

TEST_F(PrintWindowTest, WithoutAPrinterItSaysSoAndPrintsNothing)
{
    begin();
    selectDiskFile(data.write("notes.txt", "a line\n"));
    showPrint();
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit the Printer function. The window must catch the error and show its
    // message as a notice.
    PrntPrmpt1->Printer = []() -> std::unique_ptr<platform::print::PrintCanvas> {
        throw platform::print::PrintError("No printer is set up.");
    };
    PrntPrmpt1->OKBtn->click();
    EXPECT_EQ(dialogs.script.notices(), QStringList{"No printer is set up."});
    EXPECT_FALSE(recorder.begun);
}

TEST_F(PrintWindowTest, HelpOpensThePrintingTopic)
{
    beginInProgram();
    showPrint();
    PrntPrmpt1->HelpBtn->click();
    EXPECT_TRUE(HelpWin1->isVisible());
    EXPECT_EQ(HelpWin1->CurrentTopic(), 7);
}

// Checks the right edge in two ways: by the rectangles handed to TextRect, in canvas units, and by
// where poppler finds the words in the finished PDF, in points. The second catches text that runs
// out of its rectangle.
TEST_F(PrintWindowTest, ListColumnsEndInsideThePageOnA4AndLetter)
{
    begin();
    const int id = addItem("Trip", file("nowhere.png"), Qt::red);
    platform::TClientDataSet& items = tables().ClientDataSet1;
    // addItem() gives no date, so the row is fetched again to store one; its text must equal
    // `date` below, which is looked up word for word.
    ASSERT_TRUE(items.Locate("ID", id));
    items.Edit();
    items.FieldByName("LastUpdated").SetAsString("17 Dec 2026 14:53");
    items.Post();
    items.SaveToFile();
    albums = {"Trip"};
    const QString notes = data.write("notes.txt", "a line\n");
    struct Case {
        const char* what;
        QPageSize page;
        QMarginsF unprintable; // in points
        bool album;            // else the text file
        const char* last;      // the text that ends furthest right
        const char* lastWord;  // its last word, as poppler finds it
    };
    const QPageSize a4(QPageSize::A4), letter(QPageSize::Letter);
    // The order is left, top, right, bottom, so this printer leaves 18 points unprinted on the
    // right.
    const QMarginsF none, printer(12, 12, 18, 12);
    const char* date = "17 Dec 2026 14:53";
    const char* heading = "Date Added/Updated";
    const std::vector<Case> cases = {
        {"album, A4", a4, none, true, date, "14:53"},
        {"album, Letter", letter, none, true, date, "14:53"},
        {"album, A4, printer margins", a4, printer, true, date, "14:53"},
        {"text, A4", a4, none, false, heading, "Added/Updated"},
        {"text, Letter, printer margins", letter, printer, false, heading, "Added/Updated"},
    };
    for (const Case& c : cases) {
        selectDiskFile(c.album ? QString() : notes);
        showPrint();
        const QString pdf = file(QStringLiteral("%1.pdf").arg(QString::fromLatin1(c.what)));
        std::map<QString, QRect> texts;
        QRect printable;
        // Runs during the click below, while the locals it refers to still exist. The printable
        // area is read here because the canvas belongs to the window once it is returned.
        PrntPrmpt1->Printer = [&] {
            auto canvas = std::make_unique<MeasuredPdf>(pdf, c.page, c.unprintable, texts);
            printable = canvas->PrintableRect();
            return canvas;
        };
        PrntPrmpt1->OKBtn->click();
        ASSERT_EQ(texts.count(c.last), 1u) << c.what;
        const QRect r = texts[c.last];
        // x() + width() is the true edge; QRect::right() is one less, so 10 + 20 would give 29.
        EXPECT_LE(r.x() + r.width(), printable.x() + printable.width()) << c.what;
        EXPECT_GE(r.left(), printable.left()) << c.what;
        const double right = wordRight(pdf, c.lastWord);
        EXPECT_GT(right, 0) << c.what;
        // Letter is 612 points wide, so with 18 unprinted on the right the word must end by 594. A
        // word that was not found gives -1 and has already failed the line above.
        EXPECT_LE(right, c.page.sizePoints().width() - c.unprintable.right()) << c.what;
        // The columns keep their order: description (or effect) left of the date.
        const QString before = c.album ? "about nowhere.png" : "Time";
        ASSERT_EQ(texts.count(before), 1u) << c.what;
        EXPECT_LT(texts[before].left(), r.left()) << c.what;
    }
}
