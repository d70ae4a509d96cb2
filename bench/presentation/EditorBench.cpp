// The photo editor's speed targets, each beside its anchor in the same run:
//  - opening a 24-megapixel JPEG (decode to the editor's picture) against
//    `vips copy photo.jpg out.v`; the first undo entry written on opening is shown apart;
//  - writing one undo entry of that picture against `vips copy photo.v out.png[compression=1]`,
//    with the bytes each takes on disk;
//  - one slider move of the Photo Settings dialog (Swirl, Brightness) on the 24 MP picture
//    against the same on a 1 MP picture, through the real dialog.
// Both sides are checked to hold the same pixels before anything is timed.
//
//   bench_editor [work-folder] [runs=5]   (default $TMPDIR/qm-bench-editor, photo made once)

#include "catalogue/state/SharedState.h"
#include "platform/image/ImageFile.h"
#include "platform/table/ClientDataSet.h"
#include "presentation/PicPrmpt.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/UndoFile.h"
#include "presentation/editor/UndoList.h"
#include "support/FakeMainServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Gives the wall time of one whole child process, so the program's own start-up and file work
// count in the anchor's seconds. A program that cannot start, runs past ten minutes, crashes or
// returns non-zero ends the bench with exit code 1, so callers never see a failed run's time.
double run(const QString& program, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e9;
}

// Takes its own copy, so sorting leaves the caller's samples in order. With an even count it gives
// the upper of the two middle values: 4 samples give the third smallest. The list must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Freeing whatever f makes and drops counts too, such as the picture a decode returns.
double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

QImage decoded(const QString& path)
{
    const auto r = platform::image::decodeFile(path);
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        std::exit(1);
    }
    return r.image;
}

// Both go to RGB32 first because QImage's comparison also fails on differing formats, and the two
// decodes may come in different ones.
bool samePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen lets the dialog run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString work =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("qm-bench-editor");
    // atoi gives 0 for text that is no number; at least one run keeps median from indexing an
    // empty list.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QDir().mkpath(work + "/Temp");
    const QString photo = work + "/photo24mp.jpg";
    // The photo gets its final name only once complete, so an interrupted run leaves no
    // half-written file for the next to reuse.
    if (!QFile::exists(photo)) {
        run("convert", {"-size", "6000x4000", "gradient:skyblue-darkgreen", "-attenuate", "0.4",
                        "+noise", "Gaussian", "-quality", "90", photo + ".part.jpg"});
        QFile::rename(photo + ".part.jpg", photo);
    }
    // An already decoded copy, so the undo anchor below times writing the PNG and not reading a
    // JPEG.
    const QString raw = work + "/photo.v";
    run("vips", {"copy", photo, raw});

    // --- opening ---
    const QImage picture = decoded(photo);
    // PNG is lossless, so a difference here comes from the JPEG decoding. The bracketed part is a
    // vips save option, not part of the file name.
    run("vips", {"copy", photo, work + "/check.png[compression=1]"});
    if (!samePixels(picture, decoded(work + "/check.png"))) {
        std::printf("open: our decode and vips's differ: no timing\n");
        return 1;
    }
    std::vector<double> ourOpen, vipsOpen, entryOne, shown;
    for (int i = 0; i < runs; ++i) {
        ourOpen.push_back(timed([&] { (void)decoded(photo); }));
        vipsOpen.push_back(run("vips", {"copy", photo, work + "/out.v"}));
        presentation::editor::UndoList undo(work + "/Temp/");
        undo.VIMBRELNAME = "photo.jpg";
        QElapsedTimer t;
        // One clock serves both readings: shown stops when SaveOpeningStep returns, entryOne after
        // Settle, so entryOne includes the decode and all of shown.
        t.start();
        undo.SaveOpeningStep(decoded(photo));
        shown.push_back(t.nsecsElapsed() / 1e9);
        undo.Settle();
        entryOne.push_back(t.nsecsElapsed() / 1e9);
        undo.ClearUndoFiles();
    }
    std::printf("%d x %d JPEG, median of %d runs\n", picture.width(), picture.height(), runs);
    std::printf("open:  ours %.3f s | vips copy photo.jpg out.v %.3f s | ratio %.2f (target <= "
                "1.5)\n",
                median(ourOpen), median(vipsOpen), median(ourOpen) / median(vipsOpen));
    std::printf("open in the editor: picture ready %.3f s (ratio %.2f); its first undo entry, "
                "written alongside, on disk at %.3f s (ratio %.2f)\n",
                median(shown), median(shown) / median(vipsOpen), median(entryOne),
                median(entryOne) / median(vipsOpen));

    // --- one undo entry ---
    const QString entry = work + "/Temp/photo@2.jpg";
    // Stricter than samePixels: the picture read back must match in format as well, so a lossy
    // entry stops the bench here.
    if (!presentation::editor::writeUndoFile(picture, entry).ok() ||
        presentation::editor::readUndoFile(entry).image != picture) {
        std::printf("undo: the entry does not give the picture back: no timing\n");
        return 1;
    }
    std::vector<double> ourUndo, vipsUndo, readBack;
    const QString png = work + "/out.png[compression=1]";
    for (int i = 0; i < runs; ++i) {
        ourUndo.push_back(
            timed([&] { (void)presentation::editor::writeUndoFile(picture, entry); }));
        vipsUndo.push_back(run("vips", {"copy", raw, png}));
        readBack.push_back(timed([&] { (void)presentation::editor::readUndoFile(entry); }));
    }
    std::printf("undo:  ours %.3f s (%.1f MB) | vips copy photo.v out.png[compression=1] %.3f s "
                "(%.1f MB) | ratio %.2f (target <= 1.5); an undo reads it back in %.3f s\n",
                median(ourUndo), QFileInfo(entry).size() / 1e6, median(vipsUndo),
                QFileInfo(work + "/out.png").size() / 1e6, median(ourUndo) / median(vipsUndo),
                median(readBack));

    // --- slider moves through the real dialog ---
    catalogue::SharedState state;
    state.paths.ROOTPATH = work;
    qmtest::FakeMainServices main;
    platform::TClientDataSet items;
    TPictEdit1 editor(state, main, items);
    TPictPrmt1 dialog(editor);
    // 1225 x 816 is 999,600 pixels, about a 24th of 6000 x 4000 in nearly the same shape. A ratio
    // of at most 1.5 therefore means a move hardly grows with the picture.
    const QImage small = picture.scaled(1225, 816, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const char* code : {"A", "B"}) {
        double perMove[2] = {0, 0}, opening[2] = {0, 0};
        for (int big = 0; big < 2; ++big) {
            // Picture and code are set before FormShow, whose time is kept apart because its
            // preview copy is made once per opening, not per move.
            editor.Image1->setImage(big ? picture : small);
            editor.FRMEDIT_FLG = code;
            opening[big] = timed([&] { dialog.FormShow(); });
            std::vector<double> t;
            for (int i = 0; i < 10 * runs; ++i)
                for (int v : {dialog.TrackBar1->maximum(), dialog.TrackBar1->minimum()}) {
                    // The slider is set off the clock; only the handler call is timed. With 5 runs
                    // this gives 100 samples, half at each end, and median takes the 51st
                    // smallest, so if one end is slower the figure leans towards it.
                    dialog.TrackBar1->setValue(v);
                    t.push_back(timed([&] { dialog.TrackBar1Change(); }));
                }
            perMove[big] = median(t);
        }
        std::printf("slider %s: 24 MP %.4f s | 1 MP %.4f s per move | ratio %.2f (target <= 1.5)\n",
                    code, perMove[1], perMove[0], perMove[1] / perMove[0]);
        std::printf("  (once per dialog opening, the copy at preview size: 24 MP %.3f s, 1 MP %.3f "
                    "s)\n",
                    opening[1], opening[0]);
    }
    // A missed target still ends with 0: the ratios are only printed, and just a failed program,
    // decode or picture check gives 1.
    return 0;
}
