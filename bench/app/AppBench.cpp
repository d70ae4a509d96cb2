// Usage: qm_app_bench [work folder]
// 1. Start-up to the first shown window with 1,000 photo items (pictures 1024 pixels wide)
//    and encryption on, against `openssl enc -d` of the same MediaD.cds.enc (+300 ms allowed).
// 2. Exit with encryption on, against `openssl enc` of the same file (+300 ms allowed).
// 3. BldTileList1 on a folder of 10,000 files (target: 1 s).

#include "app/Windows.h"
#include "catalogue/OptionsTab.h"
#include "catalogue/VimbrelM.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double secondsOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

QByteArray photoLikePng()
{
    // Smooth areas with noise, about as hard to compress as a photo.
    QImage img(1024, 768, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 1024, 768);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(220, 180, 90));
    p.fillRect(img.rect(), g);
    p.end();
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng->bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG", 80);
    return png;
}

void makeCatalogue(const QString& dir)
{
    const QByteArray png = photoLikePng();
    platform::TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(dir + "/MediaD.cds");
    t.CreateDataSet();
    for (int i = 0; i < 1000; ++i) {
        t.Append();
        t.FieldByName("MediaList").SetAsString("Photo Album 1");
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString(QStringLiteral("photo%1.jpg").arg(i));
        t.FieldByName("Path").SetAsString(QStringLiteral("/photos/photo%1.jpg").arg(i));
        t.FieldByName("Image").SetAsBytes(png);
        t.Post();
    }
    t.Close();
}

QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex());
}

double opensslSeconds(const QStringList& args)
{
    return secondsOf([&] {
        QProcess p;
        p.start("openssl", args);
        p.waitForFinished(-1);
    });
}

void report(const char* what, double ours, double anchor, double slackSeconds, double factor)
{
    const double limit = anchor * factor + slackSeconds;
    std::printf("%-34s %8.3f s   anchor %8.3f s   limit %8.3f s   %s\n", what, ours, anchor, limit,
                ours <= limit ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::ui::ScopedDialogs quiet;
    QTemporaryDir tmp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/qmbench-XXXXXX"
                               : QDir::tempPath() + "/qmbench-XXXXXX");
    const QString dir = tmp.path();
    QDir::setCurrent(dir);

    // A first run writes the options with encryption on and leaves MediaD.cds.enc.
    makeCatalogue(dir);
    {
        AppWindows w;
        Vimbrel1->Options().CHKENCRPT->setChecked(true);
        Vimbrel1->Options().CHKQKSTOF->setChecked(true);
        Vimbrel1->QKSTRTNO_FLG = true;
        Vimbrel1->SaveOptions();
        Vimbrel1->close();
    }
    const QString enc = dir + "/MediaD.cds.enc";
    const qint64 size = QFileInfo(enc).size();
    std::printf("MediaD.cds.enc: %.1f MB\n", size / 1e6);

    // The anchors read the same encrypted file with the same key (IV from its first bytes).
    QFile f(enc);
    f.open(QIODevice::ReadOnly);
    const QByteArray iv = f.read(16);
    f.close();
    QFile body(dir + "/body.bin");
    {
        QFile in(enc);
        in.open(QIODevice::ReadOnly);
        in.seek(16);
        body.open(QIODevice::WriteOnly);
        while (!in.atEnd())
            body.write(in.read(1 << 20));
        body.close();
    }
    const QString key = hex(encryption::CatalogueKey().toLatin1());
    const double decAnchor = opensslSeconds({"enc", "-d", "-aes-128-cbc", "-K", key, "-iv", hex(iv),
                                             "-in", body.fileName(), "-out", dir + "/plain.bin"});
    const double encAnchor =
        opensslSeconds({"enc", "-aes-128-cbc", "-K", key, "-iv", hex(iv), "-in", dir + "/plain.bin",
                        "-out", dir + "/again.bin"});
    QFile::remove(body.fileName());
    QFile::remove(dir + "/plain.bin");
    QFile::remove(dir + "/again.bin");
    QFile::remove(dir + "/MediaD.cds"); // the start decrypts the .enc

    std::unique_ptr<AppWindows> w;
    const double start = secondsOf([&] {
        w = std::make_unique<AppWindows>();
        w->mainWindow()->show();
        QApplication::processEvents();
    });
    Vimbrel1->ClientDataSet1.SetFiltered(false);
    std::printf("items loaded: %d\n", Vimbrel1->ClientDataSet1.RecordCount());
    const double exit = secondsOf([&] { Vimbrel1->close(); });
    w.reset();
    report("start-up, encrypted (vs enc -d)", start, decAnchor, 0.3, 1.5);
    report("exit, encrypting (vs enc)", exit, encAnchor, 0.3, 1.5);

    // Tiles of a folder of 10,000 files.
    const QString big = dir + "/big";
    QDir().mkpath(big);
    for (int i = 0; i < 10000; ++i) {
        QFile e(QStringLiteral("%1/file%2.%3")
                    .arg(big)
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(i % 3 == 0   ? "jpg"
                         : i % 3 == 1 ? "txt"
                                      : "mp3"));
        e.open(QIODevice::WriteOnly);
    }
    w = std::make_unique<AppWindows>();
    w->mainWindow()->show();
    QApplication::processEvents();
    const double tiles = secondsOf([&] { Vimbrel1->BldTileList1(big); });
    report("BldTileList1, 10,000 files", tiles, 1.0, 0.0, 1.0);
    w.reset();
    return 0;
}
