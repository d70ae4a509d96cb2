// The CUPS back end against a real CUPS server of the test's own (configuration, spool and
// socket in a temporary folder) whose default queue is a cups-pdf printer writing into that
// folder. cups-pdf reads its per-queue settings only from /etc/cups, so the test writes one
// file there under a queue name of its own and removes it at the end.

#include "platform/print/CupsCanvas.h"
#include "presentation/print/PrintJobs.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// Waits, at most timeoutMs, until ready() holds.
template <class F> bool waitFor(F ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// One server for the whole program: the CUPS library keeps the first server address it reads.
class CupsServer {
public:
    // Starts it, or says why not.
    QString start()
    {
        if (!dir_.isValid())
            return "no temporary folder";
        const QString d = dir_.path();
        QDir().mkpath(d + "/tmp");
        QDir().mkpath(out());
        QFile::setPermissions(d + "/tmp", QFileDevice::Permissions(0x7777));
        QFile::setPermissions(d, QFileDevice::Permissions(0x7755));
        if (!writeText(d + "/cupsd.conf", QStringLiteral("Listen %1\nLogLevel warn\n"
                                                         "WebInterface No\nBrowsing No\n"
                                                         "<Location />\n  Order allow,deny\n"
                                                         "  Allow all\n</Location>\n")
                                              .arg(socket())) ||
            !writeText(d + "/cups-files.conf",
                       QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\n"
                                      "CacheDir %1/cache\nStateDir %1/state\n"
                                      "TempDir %1/tmp\nErrorLog %1/error_log\n"
                                      "AccessLog %1/access_log\nPageLog %1/page_log\n"
                                      "User lp\nGroup lp\n")
                           .arg(d)))
            return "cannot write the server's settings";
        queue = QStringLiteral("QmTest%1").arg(getpid());
        cupsPdfConf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(queue);
        if (!writeText(cupsPdfConf,
                       QStringLiteral("Out %1\nAnonDirName %1\nGrp root\n").arg(out())))
            return "cannot write " + cupsPdfConf;
        cupsd_.start("/usr/sbin/cupsd",
                     {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        if (!cupsd_.waitForStarted())
            return "cupsd did not start";
        if (!waitFor([this] { return QFile::exists(socket()); }, 30000))
            return "cupsd did not listen: " + QString::fromUtf8(qmtest::readAll(d + "/error_log"));
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
        return {};
    }
    ~CupsServer()
    {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(30000))
                cupsd_.kill();
        }
        if (!cupsPdfConf.isEmpty())
            QFile::remove(cupsPdfConf);
    }
    QString socket() const { return dir_.filePath("cups.sock"); }
    QString out() const { return dir_.filePath("out"); }
    QString log() const { return QString::fromUtf8(qmtest::readAll(dir_.filePath("error_log"))); }

    QString queue, cupsPdfConf;

private:
    QTemporaryDir dir_;
    QProcess cupsd_;
};

class CupsPrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0 || !QFile::exists("/usr/sbin/cupsd") || !QFile::exists(kPpd))
            return;
        server = new CupsServer;
        startError = server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private cupsd and cups-pdf need root";
        ASSERT_TRUE(QFile::exists("/usr/sbin/cupsd")) << "install cups";
        ASSERT_TRUE(QFile::exists(kPpd)) << "install printer-driver-cups-pdf";
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        // Each test starts without the queue and without earlier output.
        qmtest::runProgram("lpadmin", {"-x", server->queue});
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
    }

    QString out() const { return server->out(); }
    QString queue() const { return server->queue; }

    void addDefaultQueue()
    {
        QByteArray said;
        ASSERT_EQ(
            qmtest::runProgram(
                "lpadmin", {"-p", queue(), "-E", "-v", "cups-pdf:/" + queue(), "-P", kPpd}, &said),
            0)
            << said.toStdString();
        ASSERT_EQ(qmtest::runProgram("lpadmin", {"-d", queue()}, &said), 0) << said.toStdString();
    }

    static inline CupsServer* server = nullptr;
    static inline QString startError;
};

} // namespace

TEST_F(CupsPrintTest, WithoutAPrinterNothingIsPrinted)
{
    try {
        platform::print::CupsCanvas canvas;
        FAIL() << "a printer was found: " << canvas.PrinterName().toStdString();
    } catch (const platform::print::PrintError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("No printer is set up"));
    }
    EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_F(CupsPrintTest, AJobReachesTheDefaultPdfPrinter)
{
    addDefaultQueue();
    platform::print::CupsCanvas canvas;
    EXPECT_EQ(canvas.PrinterName(), queue());
    presentation::print::PagePrinter p(canvas, true, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    QStringList lines;
    for (int i = 1; i <= 48; ++i)
        lines << QStringLiteral("spooled line %1").arg(i);
    presentation::print::PrintTextFile(p, lines, "spool.txt");

    QString pdf;
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList found = QDir(out()).entryList({"*.pdf"}, QDir::Files);
            if (found.isEmpty())
                return false;
            pdf = QDir(out()).filePath(found.first());
            return true;
        },
        60000))
        << server->log().toStdString();
    // cups-pdf writes the file in place: wait until poppler can read all of it.
    QByteArray info;
    ASSERT_TRUE(waitFor([&] { return qmtest::runProgram("pdfinfo", {pdf}, &info) == 0; }, 60000));
    EXPECT_TRUE(info.contains("Pages:           2")) << info.toStdString();
    // The spooler's PostScript round trip loses the text's character codes, so the pages are
    // read as pictures: 47 lines run down the first page, the 48th alone on the second.
    const QString png = server->out() + "/page";
    ASSERT_EQ(qmtest::runProgram("pdftoppm", {"-r", "50", "-gray", pdf, png}), 0);
    const auto inkedRows = [](const QImage& page, double fromY, double toY) {
        int rows = 0;
        for (int y = int(fromY * page.height()); y < int(toY * page.height()); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    ++rows;
                    break;
                }
        return rows;
    };
    const QImage first(png + "-1.pgm"), second(png + "-2.pgm");
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // Body lines every 2000 of 108000 units from 9000: the last line of the first page at
    // 101000, the second page's only one at 9000.
    EXPECT_GT(inkedRows(first, 99000.0 / 108000, 104000.0 / 108000), 0);
    EXPECT_GT(inkedRows(second, 8500.0 / 108000, 11000.0 / 108000), 0);
    EXPECT_EQ(inkedRows(second, 11500.0 / 108000, 1.0), 0);
    EXPECT_TRUE(info.contains("spool.txt")) << info.toStdString(); // the job's title
}
