// The 3D runner's drawing on Mesa's software OpenGL (llvmpipe), each against its anchor in the
// same run:
//  - frames a second while a transition runs, the transition drawn and the shape's texture
//    rewritten at every frame, the shape turning: at 800 x 450 (target >= 30) and 1600 x 900
//    (figure only), beside the same view turning with no new picture (what drawing alone
//    gives);
//  - the upload of a ready frame through PictureTexture against a plain glTexSubImage2D of
//    the same bytes into a texture of the same size (target <= 1.5x), both read back equal
//    first.
// Wall time, medians; every frame is drawn and shown through the event loop, as the runner's
// are, and waited for (glFinish).
//
//   scripts/with-xvfb.sh bench_slideshow3d [frames=120]     (sets LIBGL_ALWAYS_SOFTWARE=1)

#include "BenchPhoto.h"

#include "platform/gl/PictureTexture.h"
#include "platform/gl/ShapeView.h"
#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/Scene3D.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace presentation;

namespace {

constexpr int kUploads = 60;

QImage makePhoto(QSize size, unsigned seed)
{
    return benchPhoto(size, seed);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The view, counting the frames it really draws.
class CountingView : public platform::gl::ShapeView {
public:
    int drawn = 0;

protected:
    void paintGL() override
    {
        ShapeView::paintGL();
        ++drawn;
    }
};

void finish(platform::gl::ShapeView& view)
{
    view.makeCurrent();
    view.context()->functions()->glFinish();
    view.doneCurrent();
}

// Frames a second over `frames` frames; with a transition each frame draws the fade at its
// progress and hands the result to the view.
double framesPerSecond(CountingView& view, slideshow::Scene3D& scene, int frames,
                       filters::TFilter* fade)
{
    QElapsedTimer t;
    t.start();
    const int drawnBefore = view.drawn;
    for (int i = 0; i < frames; ++i) {
        if (fade) {
            fade->SetFilterValuesAsFloat("Progress", 100.0 * i / (frames - 1));
            view.setPicture(fade->GetFilterValuesAsBitmap("output"));
        }
        scene.setTime(i * 17);
        view.setModel(scene.modelMatrix());
        // Drawn and shown through the event loop, as the runner's frames are.
        const int drawn = view.drawn;
        while (view.drawn == drawn)
            QApplication::processEvents(QEventLoop::AllEvents);
        finish(view);
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (view.drawn - drawnBefore != frames) {
        std::fprintf(stderr, "%d of %d frames drawn\n", view.drawn - drawnBefore, frames);
        std::exit(2);
    }
    return frames / seconds;
}

int frameBench(QSize size, int frames, bool target)
{
    CountingView view;
    view.resize(size);
    slideshow::Scene3D scene(slideshow::Shape3D::Cube, false, "RotationAngle.Y");
    view.setMesh(platform::gl::cubeMesh());
    view.setBackground(QColor(28, 30, 40));
    const QImage a = makePhoto(size, 1), b = makePhoto(size, 2);
    view.setPicture(a);
    view.show();
    QElapsedTimer wait;
    wait.start();
    while ((!view.isValid() || !view.windowHandle()->isExposed()) && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!view.isValid()) {
        std::fprintf(stderr, "the view got no OpenGL context\n");
        return 2;
    }
    auto fade = filters::TFilterManager::FilterByName("FadeTransition");
    fade->SetFilterValuesAsBitmap("Input", a);
    fade->SetFilterValuesAsBitmap("Target", b);
    framesPerSecond(view, scene, 10, fade.get()); // warm up
    std::vector<double> with, bare;
    for (int run = 0; run < 3; ++run) {
        with.push_back(framesPerSecond(view, scene, frames, fade.get()));
        bare.push_back(framesPerSecond(view, scene, frames, nullptr));
    }
    if (view.textureAllocations() != 1) {
        std::fprintf(stderr, "the texture was allocated %d times\n", view.textureAllocations());
        return 2;
    }
    const double fps = median(with);
    std::printf("3D transition frames, %4dx%-4d:     %6.1f fps | drawing alone: %6.1f fps%s\n",
                size.width(), size.height(), fps, median(bare),
                target ? (fps >= 30 ? " | >= 30 ok" : " | >= 30 MISSED") : "");
    return target && fps < 30;
}

using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);

QByteArray textureBytes(QOpenGLContext& ctx, GLuint id, QSize size)
{
    auto get = reinterpret_cast<GetTexImage>(ctx.getProcAddress("glGetTexImage"));
    QByteArray bytes(size.width() * size.height() * 4, 0);
    ctx.functions()->glBindTexture(GL_TEXTURE_2D, id);
    get(GL_TEXTURE_2D, 0, 0x80E1 /* GL_BGRA */, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

int uploadBench(QSize size)
{
    QOpenGLContext ctx;
    QOffscreenSurface surface;
    if (!ctx.create())
        return 2;
    surface.setFormat(ctx.format());
    surface.create();
    if (!ctx.makeCurrent(&surface))
        return 2;
    QOpenGLFunctions* gl = ctx.functions();
    const QImage frame = makePhoto(size, 3);

    platform::gl::PictureTexture ours;
    ours.create();
    ours.upload(frame, size);
    GLuint plain = 0;
    gl->glGenTextures(1, &plain);
    gl->glBindTexture(GL_TEXTURE_2D, plain);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, 0x80E1,
                     GL_UNSIGNED_BYTE, frame.constBits());
    gl->glFinish();
    if (textureBytes(ctx, ours.id(), size) != textureBytes(ctx, plain, size)) {
        std::fprintf(stderr, "the two textures differ\n");
        return 2;
    }
    std::vector<double> oursMs, plainMs;
    QElapsedTimer t;
    for (int i = 0; i < kUploads; ++i) {
        t.start();
        ours.upload(frame, size);
        gl->glFinish();
        oursMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        gl->glBindTexture(GL_TEXTURE_2D, plain);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), 0x80E1,
                            GL_UNSIGNED_BYTE, frame.constBits());
        gl->glFinish();
        plainMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double ratio = median(oursMs) / median(plainMs);
    std::printf("texture upload, %4dx%-4d:           %6.2f ms | glTexSubImage2D: %6.2f ms | "
                "ratio %.2f (<= 1.5) %s\n",
                size.width(), size.height(), median(oursMs), median(plainMs), ratio,
                ratio <= 1.5 ? "ok" : "MISSED");
    ours.destroy();
    gl->glDeleteTextures(1, &plain);
    ctx.doneCurrent();
    return ratio > 1.5;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 120;
    if (const QString problem = platform::gl::ShapeView::openGLProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    int failed = 0;
    for (QSize size : {QSize(800, 450), QSize(1600, 900)}) {
        const int r = frameBench(size, frames, size.width() == 800);
        if (r == 2)
            return 2;
        failed += r;
    }
    for (QSize size : {QSize(800, 450), QSize(1600, 900)}) {
        const int r = uploadBench(size);
        if (r == 2)
            return 2;
        failed += r;
    }
    std::printf("renderer: %s\n",
                [] {
                    QOpenGLContext ctx;
                    QOffscreenSurface s;
                    ctx.create();
                    s.setFormat(ctx.format());
                    s.create();
                    ctx.makeCurrent(&s);
                    return QByteArray(
                        reinterpret_cast<const char*>(ctx.functions()->glGetString(GL_RENDERER)));
                }()
                    .constData());
    return failed ? 1 : 0;
}
