// The editor's drawing tools, each beside its anchor in the same run:
//  - one rubber-band move of the rectangle tool, painted, on a 24-megapixel picture against the
//    same on a 1-megapixel picture (and against the 16.7 ms of a 60 Hz frame);
//  - one release of the rectangle tool (drawing plus its undo entry) on the 24 MP picture
//    against the editor's undo write of that picture alone.
// Both sides are checked to give the same result before anything is timed.
//
//   bench_editor_tools [work-folder] [runs=5]   (default $TMPDIR/qm-bench-editor-tools)

#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/ToolGeometry.h"
#include "presentation/editor/UndoFile.h"
#include "support/FakeMainServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// A noisy photo-like picture, so the undo write has real work to do.
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = static_cast<int>(rng.bounded(24));
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, (128 + n) & 255);
        }
    }
    return img;
}

QPointF on(const TPictEdit1& e, double x, double y)
{
    return presentation::editor::toControl(QPointF(x, y), e.Image1->shownRect(),
                                           e.Image1->image().size());
}

// Median seconds of one painted move of a rectangle rubber band.
double bandMove(TPictEdit1& e, const QImage& picture, int runs)
{
    e.Image1->setImage(picture);
    e.Image1->setMinimumSize(picture.size());
    QApplication::processEvents();
    e.TDRectClick();
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        e.Image1MouseDown(Qt::LeftButton, on(e, 40, 40));
        QApplication::processEvents();
        for (int i = 0; i < 60; ++i) {
            const QPointF p = on(e, 60 + 5 * i, 50 + 4 * i);
            t.push_back(timed([&] {
                e.Image1MouseMove(p);
                QApplication::processEvents(); // paints what the move left dirty
            }));
        }
        e.MOUSEDOWN_FLG = false; // no release: nothing is drawn
    }
    return median(t);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString work =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("qm-bench-editor-tools");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QDir(work + "/Temp").removeRecursively();
    QDir().mkpath(work + "/Temp");

    catalogue::SharedState state;
    state.paths.ROOTPATH = work;
    qmtest::FakeMainServices main;
    platform::TClientDataSet items;
    TPictEdit1 editor(state, main, items);
    editor.resize(971, 572);
    editor.show();
    editor.Undo.VIMBRELNAME = "photo.jpg";

    const QImage big = photo(6000, 4000);
    const QImage small = big.scaled(1225, 816);

    // --- rubber band: the picture is never touched while the band moves ---
    const double moveSmall = bandMove(editor, small, runs);
    const double moveBig = bandMove(editor, big, runs);
    if (editor.Image1->image().cacheKey() != big.cacheKey()) {
        std::printf("band: the picture was replaced during the moves: no timing\n");
        return 1;
    }
    std::printf("band move (painted): 24 MP %.5f s | 1 MP %.5f s | ratio %.2f (target <= 1.5); "
                "%.0f moves per second on 24 MP (target >= 60)\n",
                moveBig, moveSmall, moveBig / moveSmall, 1 / moveBig);

    // --- release: drawing plus its undo entry, against the undo write alone ---
    editor.TrackBar2->setValue(6);
    editor.TDRectClick();
    std::vector<double> release, undoOnly;
    for (int r = 0; r < runs; ++r) {
        editor.Undo.ClearUndoFiles();
        editor.Image1->setImage(big.copy()); // the editor's own pixels, held by nobody else
        editor.Image6->setImage(QImage());
        editor.Image1MouseDown(Qt::LeftButton, on(editor, 100 + r, 100));
        const QPointF to = on(editor, 400, 300);
        release.push_back(timed([&] { editor.Image1MouseUp(Qt::LeftButton, to); }));
        const QString entry = work + "/Temp/" + editor.Undo.DRWIMAGE_ARR[editor.IMAGE_ARRPOS()];
        const QImage drawn = editor.Image1->image();
        if (r == 0 && presentation::editor::readUndoFile(entry).image != drawn) {
            std::printf("release: its undo entry does not hold the drawn picture: no timing\n");
            return 1;
        }
        undoOnly.push_back(timed([&] { editor.SaveUndoStep(); }));
        if (r == 0) {
            const QString again = work + "/Temp/" + editor.Undo.DRWIMAGE_ARR[editor.IMAGE_ARRPOS()];
            if (presentation::editor::readUndoFile(again).image != drawn) {
                std::printf("undo write: the entry differs from the release's: no timing\n");
                return 1;
            }
        }
    }
    editor.Undo.ClearUndoFiles();
    std::printf("release on 24 MP (rectangle + undo entry) %.3f s | undo write alone %.3f s | "
                "ratio %.2f (target <= 1.2); median of %d\n",
                median(release), median(undoOnly), median(release) / median(undoOnly), runs);
    return 0;
}
