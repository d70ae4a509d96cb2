/*
 * Takes the print window through a picture, an album and a text file, grabbing the window and
 * printing a PDF each time. The tab is never set directly: the test changes the current file and
 * shows the window again, and the window chooses. The album's rows must therefore be stored before
 * the first show.
 */
#include "AppFixture.h"

#include "platform/print/PdfCanvas.h"
#include "presentation/PrntPrmpt.h"
#include "sharing/ShareTab.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTabWidget>

// Saves pictures of the print window on each tab, and the pages it prints (an album and a text
// file, to PDF, rendered with pdftoppm) into QM_SCREENSHOT_DIR, for a person to look at.
// QM_SCREENSHOT_PHOTOS names a folder of photos (else made-up pictures are used).
using PrintScreenshots = AppFixture;

namespace {

// Runs the event loop for at least ms, so the window is laid out and painted before it is grabbed.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Returns six paths: photos found in the folder first, then made(i) for the places left. With four
// photos found, made is called with 4 and 5.
QStringList photos(const AppFixture& f, const std::function<QString(int)>& made)
{
    QStringList found;
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_PHOTOS");
    if (!folder.isEmpty()) {
        QDirIterator it(folder, {"*.jpg", "*.png"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext() && found.size() < 6)
            found << it.next();
    }
    (void)f;
    for (int i = found.size(); i < 6; ++i)
        found << made(i);
    return found;
}

// The path is captured by value because the factory stays in the window after this function
// returns.
void printTo(const QString& pdf)
{
    PrntPrmpt1->Printer = [pdf] { return std::make_unique<platform::print::PdfCanvas>(pdf); };
    PrntPrmpt1->OKBtnClick();
}

} // namespace

TEST_F(PrintScreenshots, EachTabAndItsPages)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    TVimbrel1& m = start();
    m.show();
    const QStringList pics = photos(*this, [this](int i) {
        return picture(QStringLiteral("made%1.png").arg(i), QColor::fromHsv(i * 50, 200, 200),
                       {1200, 800});
    });
    auto& t = m.ClientDataSet1;
    for (int i = 0; i < pics.size(); ++i) {
        t.Append();
        t.FieldByName("MediaList").SetAsString("Summer Walks");
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString(QFileInfo(pics[i]).fileName());
        // The long text goes to the second row alone, so ordinary rows stand on both sides of it
        // for comparison.
        t.FieldByName("Description")
            .SetAsString(i == 1 ? "A long description that runs past sixty-five characters, so "
                                  "it goes on"
                                : QStringLiteral("Walk number %1").arg(i + 1));
        t.FieldByName("Path").SetAsString(pics[i]);
        t.FieldByName("LastUpdated").SetAsString("12/17/26 9:00 AM");
        t.Post();
    }
    t.SaveToFile();
    m.Share().CMBALBUMS->addItems({"Summer Walks", "Photo Album 1"});

    m.SelectDiskFile(pics[0]);
    m.SetStatus(pics[0]);
    PrntPrmpt1->show();
    settle(300);
    PrntPrmpt1->grab().save(out + "/print-picture.png");
    printTo(out + "/print-picture.pdf");

    // show() does nothing to a window that is already visible, so it is closed first to make it
    // read the new current file.
    PrntPrmpt1->close();
    m.SelectDiskFile(QString());
    m.state.current.CURRFILE_PATH.clear();
    PrntPrmpt1->show();
    settle(300);
    PrntPrmpt1->grab().save(out + "/print-album.png");
    printTo(out + "/print-album.pdf");

    QStringList lines;
    // The running numbers make a line lost or repeated at a page break easy to spot.
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("%1  The quick brown fox jumps over the lazy dog.").arg(i, 3);
    const QString text = data.write("notes.txt", lines.join('\n').toUtf8());
    PrntPrmpt1->close();
    m.SelectDiskFile(text);
    PrntPrmpt1->show();
    settle(300);
    PrntPrmpt1->grab().save(out + "/print-text.png");
    printTo(out + "/print-text.pdf");

    // pdftoppm adds a page number and the extension to the prefix, so one PDF can give several
    // pictures.
    for (const char* name : {"print-picture", "print-album", "print-text"})
        EXPECT_EQ(qmtest::runProgram("pdftoppm", {"-r", "50", "-png", out + "/" + name + ".pdf",
                                                  out + "/" + name + "-page"}),
                  0)
            << name;
}
