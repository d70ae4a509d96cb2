// The OpenGL view on Mesa's software renderer under Xvfb: frames read back from the card.

#include "platform/gl/ShapeView.h"

#include <gtest/gtest.h>

#include <QTest>

using platform::gl::ShapeView;

namespace {

class ShapeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShapeView::openGLProblem().isEmpty())
            << ShapeView::openGLProblem().toStdString();
        view.resize(200, 100);
        view.setBackground(Qt::blue);
    }
    QImage frame()
    {
        if (!view.isVisible()) {
            view.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        }
        return view.grabFramebuffer();
    }
    static QImage filled(QSize size, QColor colour)
    {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(colour);
        return img;
    }
    QRgb centre(const QImage& f) { return f.pixel(f.width() / 2, f.height() / 2); }

    ShapeView view;
};

// A 10 x 10 plane at the origin fills the middle of the view; a picture larger than the view
// goes to the card at the view's size, and same-size pictures are written over it in place.
TEST_F(ShapeViewTest, ThePictureIsNeverLargerThanTheViewAndIsRewrittenInPlace)
{
    view.setMesh(platform::gl::planeMesh());
    QMatrix4x4 model;
    model.scale(10, 10, 1);
    view.setModel(model);
    view.setPicture(filled({1000, 500}, Qt::red));
    QImage f = frame();
    EXPECT_EQ(centre(f), qRgb(255, 0, 0));
    EXPECT_EQ(f.pixel(1, 1), qRgb(0, 0, 255)) << "background";
    const QSize limit = QSize(200, 100) * view.devicePixelRatio();
    EXPECT_EQ(view.textureSize(), limit);
    EXPECT_EQ(view.textureAllocations(), 1);

    view.setPicture(filled(limit, Qt::green));
    EXPECT_EQ(centre(frame()), qRgb(0, 255, 0));
    EXPECT_EQ(view.textureAllocations(), 1) << "the same size is written in place";
    view.setPicture(filled({50, 40}, Qt::yellow));
    EXPECT_EQ(centre(frame()), qRgb(255, 255, 0));
    EXPECT_EQ(view.textureSize(), QSize(50, 40));
    EXPECT_EQ(view.textureAllocations(), 2);
}

// Faces are drawn from both sides: the plane turned away still shows its picture.
TEST_F(ShapeViewTest, TheBackOfAFaceIsDrawnToo)
{
    view.setMesh(platform::gl::planeMesh());
    QMatrix4x4 model;
    model.rotate(180, 0, 1, 0);
    model.scale(10, 10, 1);
    view.setModel(model);
    view.setPicture(filled({64, 64}, Qt::red));
    EXPECT_EQ(centre(frame()), qRgb(255, 0, 0));
}

// Before any picture only the background shows; the cube in front hides what is behind it.
TEST_F(ShapeViewTest, NothingButTheBackgroundBeforeAPictureAndDepthAfterwards)
{
    view.setMesh(platform::gl::cubeMesh());
    QMatrix4x4 model;
    model.scale(8);
    view.setModel(model);
    QImage f = frame();
    EXPECT_EQ(centre(f), qRgb(0, 0, 255));

    // Left half red, right half green: seen from the front, the left of the view is red.
    QImage halves = filled({64, 64}, Qt::red);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            halves.setPixel(x, y, qRgb(0, 255, 0));
    view.setPicture(halves);
    f = frame();
    EXPECT_EQ(f.pixel(f.width() / 2 - 10, f.height() / 2), qRgb(255, 0, 0))
        << "the front face, not the mirrored back one";
    EXPECT_EQ(f.pixel(f.width() / 2 + 10, f.height() / 2), qRgb(0, 255, 0));
}

} // namespace
