/*
 * Checks the slide show's 3D scene as plain numbers: where a shape is placed, which window it
 * gets, how its pose changes with time and whether the resulting matrix keeps it in view. The pose
 * tests build a scene from a shape, the stretch flag and a movement name, set a time in
 * milliseconds and then read the pose or the model matrix. Nothing is drawn; the last test
 * multiplies the mesh corners by camera and model matrix itself.
 */
#include "presentation/slideshow/Scene3D.h"

#include "platform/gl/Meshes.h"

#include <gtest/gtest.h>

#include <QVector4D>
#include <QtMath>

using namespace presentation::slideshow;

namespace {

// What placementOf() must give for a shape. The position leaves out the layer's offset of (-1, -1,
// 0), which is added only in the pose: the cone's (0, -0.6, 0) here becomes (-1, -1.6, 0) there.
struct PlacementCase {
    Shape3D shape;
    bool stretch;
    QVector3D position;
    float depth, height, width;
};

const PlacementCase kPlacements[] = {
    {Shape3D::Cube, false, {0.75f, 0, 0}, 10, 10, 10},
    {Shape3D::Cube, true, {0.75f, -0.5f, 0}, 10, 10, 10},
    {Shape3D::Sphere, false, {0.5f, 0.75f, 0}, 14, 14, 14},
    {Shape3D::Sphere, true, {0.5f, 0.75f, 0}, 14, 14, 14},
    {Shape3D::Cone, false, {0, -0.6f, 0}, 13, 12.5f, 13},
    {Shape3D::Cylinder, false, {0, 0, 0}, 12, 11, 12},
    {Shape3D::Plane, true, {0, 0, 0}, 12, 11, 12},
};

// Stretching overrides the step: steps 1 and 3 both become 1600 x 900, and step 3 is then no
// longer maximised. A step of -1 gets 800 x 800.
struct BoundsCase {
    int step;
    bool stretch;
    QRect rect;
    bool maximised;
};

const BoundsCase kBounds[] = {
    {0, false, {400, 250, 400, 225}, false},  {1, false, {400, 250, 800, 450}, false},
    {2, false, {200, 150, 1200, 675}, false}, {3, false, {0, 50, 800, 800}, true},
    {-1, false, {400, 250, 800, 800}, false}, {1, true, {0, 0, 1600, 900}, false},
    {3, true, {0, 0, 1600, 900}, false},
};

} // namespace

TEST(Scene3DTest, PlacementOfEachShape)
{
    for (const PlacementCase& c : kPlacements) {
        const Placement p = placementOf(c.shape, c.stretch);
        SCOPED_TRACE(int(c.shape));
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.depth, c.depth);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.width, c.width);
    }
}

TEST(Scene3DTest, WindowBoundsByStepAndStretch)
{
    for (const BoundsCase& c : kBounds) {
        SCOPED_TRACE(c.step);
        const RunnerBounds b = bounds3D(c.step, c.stretch);
        EXPECT_EQ(b.rect, c.rect);
        EXPECT_EQ(b.maximised, c.maximised);
    }
}

TEST(Scene3DTest, StoredShapeNumbers)
{
    EXPECT_FALSE(shape3DOf(0)) << "2D";
    EXPECT_EQ(shape3DOf(1), Shape3D::Cube);
    EXPECT_EQ(shape3DOf(3), Shape3D::Cone);
    EXPECT_EQ(shape3DOf(5), Shape3D::Plane);
    EXPECT_FALSE(shape3DOf(6));
    EXPECT_FALSE(shape3DOf(-1));
}

// The cone at 50 %: inside the layer at (-1, -1, 0), 13 x 12.5 x 13, once round Y per 20 s.
TEST(Scene3DTest, TheConeTurnsAboutYOnceEveryTwentySeconds)
{
    Scene3D s(Shape3D::Cone, false, "RotationAngle.Y");
    s.setTime(0);
    ShapePose p = s.pose();
    EXPECT_EQ(p.position, QVector3D(-1, -1.6f, 0));
    EXPECT_EQ(p.size, QVector3D(13, 12.5f, 13));
    EXPECT_EQ(p.rotation, QVector3D(0, 0, 0));
    // 360 degrees in 20000 ms are 18 per second, so 5 s give 90. At 47500 ms two whole turns are
    // dropped and the remaining 7500 ms give 135.
    s.setTime(5000);
    EXPECT_FLOAT_EQ(s.pose().rotation.y(), 90);
    s.setTime(20000);
    EXPECT_FLOAT_EQ(s.pose().rotation.y(), 0) << "round again";
    s.setTime(47500);
    EXPECT_FLOAT_EQ(s.pose().rotation.y(), 135);
}

TEST(Scene3DTest, ScaleXRunsToThreeHundredSixtyAndStartsAgain)
{
    // The movement drives a scale through the same 0 to 360 as an angle, so half of the 20 s gives
    // a factor of 180.
    Scene3D s(Shape3D::Sphere, false, "Scale.X");
    s.setTime(10000);
    EXPECT_FLOAT_EQ(s.pose().scale.x(), 180);
    EXPECT_FLOAT_EQ(s.pose().scale.y(), 1);
    EXPECT_FLOAT_EQ(s.pose().rotation.y(), 0) << "only the chosen property moves";
    s.setTime(19999);
    EXPECT_NEAR(s.pose().scale.x(), 360, 0.1);
    s.setTime(25000);
    EXPECT_FLOAT_EQ(s.pose().scale.x(), 90);
    EXPECT_TRUE(s.loops());
}

TEST(Scene3DTest, ThePlaneTurnsOnceAndStopsAtThreeHundredSixty)
{
    Scene3D s(Shape3D::Plane, false, "RotationAngle.Y");
    EXPECT_FALSE(s.loops());
    s.setTime(10000);
    EXPECT_FLOAT_EQ(s.pose().rotation.y(), 180);
    // The plane's time is held at its end: at 20 s it stays at 360, where the looping cone is back
    // at 0.
    for (qint64 t : {20000, 25000, 600000}) {
        s.setTime(t);
        EXPECT_FLOAT_EQ(s.pose().rotation.y(), 360) << t;
    }
}

// Each name moves its one number; the cube keeps its tilt unless X itself moves.
TEST(Scene3DTest, EachMovementMovesItsOwnNumber)
{
    struct Case {
        const char* name;
        QVector3D ShapePose::*field;
        int axis;
        float expected; // at 5 s: 90
    };
    // The moving value replaces the shape's own placement but not the layer's offset: the cube's X
    // of 0.75 is gone, which leaves -1 + 90 = 89.
    const Case cases[] = {
        {"Position.X", &ShapePose::position, 0, -1 + 90.0f},
        {"Position.Y", &ShapePose::position, 1, -1 + 90.0f},
        {"Position.Z", &ShapePose::position, 2, 90},
        {"RotationAngle.X", &ShapePose::rotation, 0, 90},
        {"RotationAngle.Z", &ShapePose::rotation, 2, 90},
        {"Scale.Y", &ShapePose::scale, 1, 90},
        {"Scale.Z", &ShapePose::scale, 2, 90},
        {"Width", &ShapePose::size, 0, 90},
        {"Height", &ShapePose::size, 1, 90},
    };
    for (const Case& c : cases) {
        Scene3D s(Shape3D::Cube, false, c.name);
        s.setTime(5000);
        EXPECT_FLOAT_EQ((s.pose().*c.field)[c.axis], c.expected) << c.name;
        if (QString(c.name) != "RotationAngle.X") {
            EXPECT_FLOAT_EQ(s.pose().rotation.x(), kCubeTilt) << c.name;
        }
    }
    // An unknown name falls back to turning about Y. That name and Scale.X, added to the nine
    // above, make the eleven.
    EXPECT_EQ(Scene3D(Shape3D::Cube, false, "Sideways").movement(), "RotationAngle.Y");
    EXPECT_EQ(movementNames().size(), 11);
}

// The cube with "Stretch Photo" sits half a unit higher; its matrix places the unit cube's
// corners by its size around its position.
TEST(Scene3DTest, TheModelMatrixPlacesTheUnitShape)
{
    Scene3D plane(Shape3D::Plane, true, "RotationAngle.Y");
    plane.setTime(0);
    EXPECT_EQ(plane.modelMatrix().map(QVector3D(0.5f, 0.5f, 0)), QVector3D(-1 + 6, -1 + 5.5f, 0));
    Scene3D cube(Shape3D::Cube, true, "RotationAngle.Y");
    cube.setTime(0);
    EXPECT_EQ(cube.pose().position, QVector3D(-0.25f, -1.5f, 0));
    // Y grows downwards, so -0.5 is the middle of the top face, 5 units from the centre. The tilt
    // leaves 5 x cos 10° = 4.92 of that in Y and turns 5 x sin 10° = 0.87 into Z, above the 0.5
    // asked for.
    const QVector3D top = cube.modelMatrix().map(QVector3D(0, -0.5f, 0));
    EXPECT_NEAR(top.y(), -1.5 - 5 * std::cos(qDegreesToRadians(10.0)), 1e-4) << "tilted 10°";
    EXPECT_GT(std::abs(top.z()), 0.5) << "tilted towards or away from the viewer";
}

// With the fixed camera, each shape at the start fills most of the window's height and stays
// inside it.
TEST(Scene3DTest, EachShapeFillsMostOfTheWindow)
{
    const std::pair<Shape3D, platform::gl::Mesh> shapes[] = {
        {Shape3D::Cube, platform::gl::cubeMesh()},
        {Shape3D::Sphere, platform::gl::sphereMesh()},
        {Shape3D::Cone, platform::gl::coneMesh(48, 3)},
        {Shape3D::Cylinder, platform::gl::cylinderMesh()},
        {Shape3D::Plane, platform::gl::planeMesh()},
    };
    const QMatrix4x4 camera = platform::gl::cameraMatrix(QSize(800, 450));
    for (const auto& [shape, mesh] : shapes) {
        // These times are turns of 0, 45 and 90 degrees, so the cube is measured edge-on as well
        // as face-on.
        for (qint64 t : {0, 2500, 5000}) {
            Scene3D s(shape, false, "RotationAngle.Y");
            s.setTime(t);
            const QMatrix4x4 m = camera * s.modelMatrix();
            // Both start beyond the visible range of -1 to 1 on the far side, so that the first
            // corner replaces them.
            float top = 9, bottom = -9;
            for (const platform::gl::Vertex& v : mesh.vertices) {
                const QVector4D c = m * QVector4D(v.x, v.y, v.z, 1);
                // Dividing by w applies the perspective. The visible height spans 2, which makes a
                // difference of 1.2 the 60 %.
                top = std::min(top, c.y() / c.w());
                bottom = std::max(bottom, c.y() / c.w());
            }
            SCOPED_TRACE(testing::Message() << "shape " << int(shape) << " at " << t);
            EXPECT_GT(bottom - top, 1.2f) << "more than 60 % of the height";
            EXPECT_GT(top, -1.0f);
            EXPECT_LT(bottom, 1.0f);
        }
    }
}
