#pragma once

// The shapes a 3D window can show, as triangle meshes with texture coordinates, and the
// window's fixed camera. Plain data: nothing here needs an OpenGL context.
//
// Axes are those of a screen: X to the right, Y down, Z away from the viewer. Every mesh fits
// the unit box centred on the origin (-0.5 … 0.5 on each axis); a shape's width, height and
// depth scale it along X, Y and Z. Texture coordinates run from (0, 0) at the picture's
// top-left to (1, 1) at its bottom-right, so a picture's first row is uploaded as it stands.

#include <QMatrix4x4>
#include <QSize>

#include <vector>

namespace platform::gl {

struct Vertex {
    float x, y, z; // position
    float u, v;    // texture coordinate
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<quint32> indices; // triangles, three indices each
};

// Six faces, each showing the whole picture.
Mesh cubeMesh();
// The picture wrapped once around, top row at the north pole.
Mesh sphereMesh(int slices = 48, int stacks = 24);
// Apex at the top; the side shows the picture wrapped once around, the base cap shows it
// whole, its disc cut into capRings rings.
Mesh coneMesh(int slices = 48, int capRings = 3);
// The side shows the picture wrapped once around, each of the two caps shows it whole.
Mesh cylinderMesh(int slices = 48, int capRings = 1);
// A flat square in the X-Y plane, facing the viewer.
Mesh planeMesh();

// The camera every 3D window has: a perspective of kFieldOfView degrees from top to bottom,
// from kEyeDistance units in front of the origin, looking at it, Y down. A shape about ten
// units tall at the origin fills most of the window's height.
inline constexpr float kFieldOfView = 45.0f;
inline constexpr float kEyeDistance = 22.0f;
QMatrix4x4 cameraMatrix(QSize viewport);

} // namespace platform::gl
