// The shapes' meshes and the fixed camera, checked as geometry: no OpenGL needed.

#include "platform/gl/Meshes.h"

#include <gtest/gtest.h>

#include <QVector3D>
#include <QVector4D>

#include <cmath>
#include <numbers>
#include <set>

using namespace platform::gl;

namespace {

constexpr double kPi = std::numbers::pi;

struct ShapeCase {
    const char* name;
    Mesh (*make)();
    double area; // of the unit shape's surface
    bool flat;
};

Mesh cone()
{
    return coneMesh(96, 3);
}
Mesh cylinder()
{
    return cylinderMesh(96, 1);
}
Mesh sphere()
{
    return sphereMesh(96, 48);
}

const ShapeCase kShapes[] = {
    {"cube", cubeMesh, 6.0, false},
    {"sphere", sphere, kPi, false},
    {"cone", cone, kPi * 0.5 * std::sqrt(0.25 + 1.0) + kPi * 0.25, false},
    {"cylinder", cylinder, kPi * 1.0 + 2 * kPi * 0.25, false},
    {"plane", planeMesh, 1.0, true},
};

QVector3D at(const Vertex& v)
{
    return {v.x, v.y, v.z};
}

double surface(const Mesh& m)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const QVector3D a = at(m.vertices[m.indices[i]]), b = at(m.vertices[m.indices[i + 1]]),
                        c = at(m.vertices[m.indices[i + 2]]);
        sum += 0.5 * double(QVector3D::crossProduct(b - a, c - a).length());
    }
    return sum;
}

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

} // namespace

// Every shape fills the unit box, its triangles cover its whole surface once, and its
// picture coordinates stay on the picture.
TEST_P(ShapeTest, FillsTheUnitBoxAndCoversItsSurface)
{
    const ShapeCase& s = GetParam();
    const Mesh m = s.make();
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    QVector3D lo(9, 9, 9), hi(-9, -9, -9);
    for (const Vertex& v : m.vertices) {
        EXPECT_GE(v.u, 0.0f);
        EXPECT_LE(v.u, 1.0f);
        EXPECT_GE(v.v, 0.0f);
        EXPECT_LE(v.v, 1.0f);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], at(v)[i]);
            hi[i] = std::max(hi[i], at(v)[i]);
        }
    }
    for (quint32 i : m.indices)
        ASSERT_LT(i, m.vertices.size());
    EXPECT_NEAR(lo.x(), -0.5, 1e-3);
    EXPECT_NEAR(hi.x(), 0.5, 1e-3);
    EXPECT_NEAR(lo.y(), -0.5, 1e-3);
    EXPECT_NEAR(hi.y(), 0.5, 1e-3);
    EXPECT_NEAR(hi.z() - lo.z(), s.flat ? 0.0 : 1.0, 1e-3);
    EXPECT_NEAR(surface(m), s.area, s.area * 0.01);
}

// The side facing the viewer shows the picture the right way round: on every triangle of the
// front, the picture runs to the right as the shape does, and down as it does.
TEST_P(ShapeTest, TheFrontShowsThePictureUnmirrored)
{
    const Mesh m = GetParam().make();
    int front = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        if (a.z + b.z + c.z > (GetParam().flat ? 0.0f : -0.15f))
            continue; // not on the front
        // As the viewer sees it: the triangle in x, y and the picture's gradients over it.
        const double d = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
        if (std::abs(d) < 1e-7)
            continue; // edge-on
        const double duDx = (double(b.u - a.u) * (c.y - a.y) - double(c.u - a.u) * (b.y - a.y)) / d;
        const double dvDy = (double(b.x - a.x) * (c.v - a.v) - double(c.x - a.x) * (b.v - a.v)) / d;
        EXPECT_GT(duDx, 0) << GetParam().name << " triangle " << i / 3;
        EXPECT_GT(dvDy, 0) << GetParam().name << " triangle " << i / 3;
        ++front;
    }
    EXPECT_GT(front, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The cone's base is cut into three rings, the cylinder has both its caps.
TEST(MeshesTest, CapsAndTheirRings)
{
    const Mesh c = coneMesh(48, 3);
    std::set<int> radii;
    for (const Vertex& v : c.vertices)
        if (std::abs(v.y - 0.5f) < 1e-5f)
            radii.insert(int(std::lround(std::hypot(v.x, v.z) * 600)));
    EXPECT_EQ(radii, (std::set<int>{0, 100, 200, 300})) << "centre and three rings (x 600)";

    const Mesh cyl = cylinderMesh(48, 1);
    int top = 0, bottom = 0;
    for (const Vertex& v : cyl.vertices)
        if (v.x == 0 && v.z == 0)
            (v.y < 0 ? top : bottom) += 1;
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
}

// The camera looks at the origin with Y down: the origin lands in the middle of the window,
// a point below it lower, a point right of it to the right; a ten-unit shape at the origin
// fills most of the window's height without leaving it.
TEST(MeshesTest, TheCameraShowsTheOriginInTheMiddleWithYDown)
{
    const QMatrix4x4 cam = cameraMatrix(QSize(800, 450));
    auto ndc = [&](QVector3D p) {
        const QVector4D c = cam * QVector4D(p, 1);
        return QVector3D(c.x() / c.w(), c.y() / c.w(), c.z() / c.w());
    };
    EXPECT_NEAR(ndc({0, 0, 0}).x(), 0, 1e-6);
    EXPECT_NEAR(ndc({0, 0, 0}).y(), 0, 1e-6);
    EXPECT_LT(ndc({0, 1, 0}).y(), 0) << "Y grows downwards";
    EXPECT_GT(ndc({1, 0, 0}).x(), 0);
    EXPECT_LT(ndc({0, 0, 5}).z(), 1) << "far enough for a shape behind the origin";
    const double top = ndc({0, -5, -5}).y(), bottom = ndc({0, 5, -5}).y();
    EXPECT_GT(top - bottom, 1.2) << "the front of a 10-unit cube fills most of the height";
    EXPECT_LT(top, 1);
    EXPECT_GT(bottom, -1);
}
