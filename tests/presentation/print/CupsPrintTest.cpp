// The CUPS back end against a real CUPS server of the test's own (configuration, spool and
// socket in a temporary folder) whose default queue is a cups-pdf printer writing into that
// folder. cups-pdf reads its per-queue settings only from /etc/cups, so the test writes one
// file there under a queue name of its own and removes it at the end.

#include "platform/print/CupsCanvas.h"
#include "presentation/print/PrintJobs.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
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

class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private cupsd and cups-pdf need root";
        ASSERT_TRUE(QFile::exists("/usr/sbin/cupsd")) << "install cups";
        ASSERT_TRUE(QFile::exists(kPpd)) << "install printer-driver-cups-pdf";
        const QString d = data.path();
        QDir().mkpath(d + "/tmp");
        QDir().mkpath(out());
        QFile::setPermissions(d + "/tmp", QFileDevice::Permissions(0x7777));
        QFile::setPermissions(d, QFileDevice::Permissions(0x7755));
        ASSERT_TRUE(writeText(d + "/cupsd.conf", QStringLiteral("Listen %1\nLogLevel warn\n"
                                                                "WebInterface No\nBrowsing No\n"
                                                                "<Location />\n  Order allow,deny\n"
                                                                "  Allow all\n</Location>\n")
                                                     .arg(socket())));
        ASSERT_TRUE(writeText(d + "/cups-files.conf",
                              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\n"
                                             "CacheDir %1/cache\nStateDir %1/state\n"
                                             "TempDir %1/tmp\nErrorLog %1/error_log\n"
                                             "AccessLog %1/access_log\nPageLog %1/page_log\n"
                                             "User lp\nGroup lp\n")
                                  .arg(d)));
        queue = QStringLiteral("QmTest%1").arg(getpid());
        cupsPdfConf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(queue);
        ASSERT_TRUE(writeText(cupsPdfConf,
                              QStringLiteral("Out %1\nAnonDirName %1\nGrp root\n").arg(out())));
        cupsd.start("/usr/sbin/cupsd",
                    {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        ASSERT_TRUE(cupsd.waitForStarted());
        ASSERT_TRUE(waitFor([this] { return QFile::exists(socket()); }, 30000))
            << qmtest::readAll(data.file("error_log")).toStdString();
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
    }

    void TearDown() override
    {
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            if (!cupsd.waitForFinished(30000))
                cupsd.kill();
        }
        if (!cupsPdfConf.isEmpty())
            QFile::remove(cupsPdfConf);
        qunsetenv("CUPS_SERVER");
    }

    QString socket() const { return data.file("cups.sock"); }
    QString out() const { return data.file("out"); }

    void addDefaultQueue()
    {
        QByteArray said;
        ASSERT_EQ(qmtest::runProgram("lpadmin",
                                     {"-p", queue, "-E", "-v", "cups-pdf:/" + queue, "-P", kPpd},
                                     &said),
                  0)
            << said.toStdString();
        ASSERT_EQ(qmtest::runProgram("lpadmin", {"-d", queue}, &said), 0) << said.toStdString();
    }

    qmtest::DataFolder data;
    QProcess cupsd;
    QString queue, cupsPdfConf;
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
    EXPECT_EQ(canvas.PrinterName(), queue);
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
        << qmtest::readAll(data.file("error_log")).toStdString();
    // cups-pdf writes the file in place: wait until poppler can read all of it.
    QByteArray info;
    ASSERT_TRUE(waitFor([&] { return qmtest::runProgram("pdfinfo", {pdf}, &info) == 0; }, 60000));
    EXPECT_TRUE(info.contains("Pages:           2")) << info.toStdString();
    QByteArray text;
    ASSERT_EQ(qmtest::runProgram("pdftotext", {"-layout", pdf, "-"}, &text), 0);
    EXPECT_TRUE(text.contains("Print - spool.txt"));
    EXPECT_TRUE(text.contains("spooled line 48"));
}
