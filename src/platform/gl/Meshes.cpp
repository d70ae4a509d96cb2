#include "platform/gl/Meshes.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::gl {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A grid of cols x rows quads, two triangles each; at(a, b) gives the vertex at a, b in 0 … 1.
template <class At> void addGrid(Mesh& mesh, int cols, int rows, At at)
{
    const auto first = quint32(mesh.vertices.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            mesh.vertices.push_back(at(float(c) / float(cols), float(r) / float(rows)));
    const auto stride = quint32(cols + 1);
    for (quint32 r = 0; r < quint32(rows); ++r)
        for (quint32 c = 0; c < quint32(cols); ++c) {
            const quint32 tl = first + r * stride + c, tr = tl + 1, bl = tl + stride, br = bl + 1;
            mesh.indices.insert(mesh.indices.end(), {tl, tr, bl, bl, tr, br});
        }
}

// A flat face from its top-left corner along right and down, showing the whole picture.
void addFace(Mesh& mesh, QVector3D topLeft, QVector3D right, QVector3D down)
{
    addGrid(mesh, 1, 1, [&](float a, float b) {
        const QVector3D p = topLeft + a * right + b * down;
        return Vertex{p.x(), p.y(), p.z(), a, b};
    });
}

// A point of radius r around the Y axis at fraction a of a turn. The seam lies at the back,
// and the front (a = 0.5) faces the viewer with the picture the right way round.
QVector3D around(float a, float r, float y)
{
    const float t = kTwoPi * a;
    return {-r * std::sin(t), y, r * std::cos(t)};
}

// A disc at height y showing the whole picture, seen from above (top) or below.
void addCap(Mesh& mesh, int slices, int rings, float y, bool top)
{
    addGrid(mesh, slices, std::max(rings, 1), [&](float a, float b) {
        const QVector3D p = around(a, 0.5f * b, y);
        return Vertex{p.x(), p.y(), p.z(), p.x() + 0.5f, top ? 0.5f - p.z() : p.z() + 0.5f};
    });
}

// The side of a solid of revolution whose radius runs from rTop to rBottom.
void addSide(Mesh& mesh, int slices, float rTop, float rBottom)
{
    addGrid(mesh, slices, 1, [&](float a, float b) {
        const QVector3D p = around(a, rTop + (rBottom - rTop) * b, b - 0.5f);
        return Vertex{p.x(), p.y(), p.z(), a, b};
    });
}

} // namespace

Mesh cubeMesh()
{
    Mesh m;
    addFace(m, {-0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 1, 0}); // front
    addFace(m, {0.5f, -0.5f, 0.5f}, {-1, 0, 0}, {0, 1, 0});  // back
    addFace(m, {0.5f, -0.5f, -0.5f}, {0, 0, 1}, {0, 1, 0});  // right
    addFace(m, {-0.5f, -0.5f, 0.5f}, {0, 0, -1}, {0, 1, 0}); // left
    addFace(m, {-0.5f, -0.5f, 0.5f}, {1, 0, 0}, {0, 0, -1}); // top
    addFace(m, {-0.5f, 0.5f, -0.5f}, {1, 0, 0}, {0, 0, 1});  // bottom
    return m;
}

Mesh sphereMesh(int slices, int stacks)
{
    Mesh m;
    addGrid(m, std::max(slices, 3), std::max(stacks, 2), [](float a, float b) {
        const float polar = std::numbers::pi_v<float> * b;
        const QVector3D p = around(a, 0.5f * std::sin(polar), -0.5f * std::cos(polar));
        return Vertex{p.x(), p.y(), p.z(), a, b};
    });
    return m;
}

Mesh coneMesh(int slices, int capRings)
{
    Mesh m;
    slices = std::max(slices, 3);
    addSide(m, slices, 0, 0.5f);
    addCap(m, slices, capRings, 0.5f, false);
    return m;
}

Mesh cylinderMesh(int slices, int capRings)
{
    Mesh m;
    slices = std::max(slices, 3);
    addSide(m, slices, 0.5f, 0.5f);
    addCap(m, slices, capRings, -0.5f, true);
    addCap(m, slices, capRings, 0.5f, false);
    return m;
}

Mesh planeMesh()
{
    Mesh m;
    addFace(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0});
    return m;
}

QMatrix4x4 cameraMatrix(QSize viewport)
{
    const float aspect =
        viewport.height() > 0 ? float(viewport.width()) / float(viewport.height()) : 1.0f;
    QMatrix4x4 m;
    m.perspective(kFieldOfView, aspect, 1.0f, 500.0f);
    m.lookAt({0, 0, -kEyeDistance}, {0, 0, 0}, {0, -1, 0});
    return m;
}

} // namespace platform::gl
