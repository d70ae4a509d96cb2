/*
 * Works out the geometry of the 3D show from stored settings and elapsed time. The constructor
 * fixes shape, movement and placement; setTime turns milliseconds into one moving value, pose puts
 * that value into a single property, and modelMatrix builds the transform from the pose. Until
 * setTime is called the moving value is 0.
 */
#include "presentation/slideshow/Scene3D.h"

#include <algorithm>

namespace presentation::slideshow {

std::optional<Shape3D> shape3DOf(int geomDisp)
{
    // The enumerators run without gaps from Cube (1) to Plane (5), so a range check is enough
    // before the cast; a shape added at either end must move these bounds.
    if (geomDisp < int(Shape3D::Cube) || geomDisp > int(Shape3D::Plane))
        return std::nullopt;
    return Shape3D(geomDisp);
}

Placement placementOf(Shape3D shape, bool stretch)
{
    switch (shape) {
    case Shape3D::Cube:
        return {{0.75f, stretch ? -0.5f : 0.0f, 0}, 10, 10, 10};
    case Shape3D::Sphere:
        return {{0.5f, 0.75f, 0}, 14, 14, 14};
    case Shape3D::Cone:
        return {{0, -0.6f, 0}, 13, 12.5f, 13};
    case Shape3D::Cylinder:
    case Shape3D::Plane:
        break;
    }
    return {{0, 0, 0}, 12, 11, 12};
}

RunnerBounds bounds3D(int sizeStep, bool stretch)
{
    // Stretch wins over the size step, which is then not looked at.
    if (stretch)
        return {QRect(0, 0, 1600, 900)};
    switch (sizeStep) {
    case int(ScreenStep::Quarter):
        return {QRect(400, 250, 400, 225)};
    case int(ScreenStep::Half):
        return {QRect(400, 250, 800, 450)};
    case int(ScreenStep::ThreeQuarters):
        return {QRect(200, 150, 1200, 675)};
    case int(ScreenStep::Full):
        return {QRect(0, 50, 800, 800), true};
    default:
        return {QRect(400, 250, 800, 800)};
    }
}

const QStringList& movementNames()
{
    static const QStringList names{"Height",
                                   "Position.X",
                                   "Position.Y",
                                   "Position.Z",
                                   "RotationAngle.X",
                                   "RotationAngle.Y",
                                   "RotationAngle.Z",
                                   "Scale.X",
                                   "Scale.Y",
                                   "Scale.Z",
                                   "Width"};
    return names;
}

Scene3D::Scene3D(Shape3D shape, bool stretch, const QString& movement)
    : shape_(shape), movement_(movementNames().contains(movement) ? movement : kDefaultMovement),
      placement_(placementOf(shape, stretch))
{
}

// At 25000 ms a looping shape is at 5000 ms, a quarter turn, so the value is 90; the plane stays
// at 360. A looping shape starts again at 0 when 20000 ms is reached, and negative times count as
// 0.
void Scene3D::setTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    if (loops())
        ms %= kTurnMs;
    value_ = ms >= kTurnMs ? kTurnEnd : kTurnEnd * double(ms) / double(kTurnMs);
}

ShapePose Scene3D::pose() const
{
    ShapePose p;
    QVector3D own = placement_.position;
    p.size = {placement_.width, placement_.height, placement_.depth};
    // Set before the movement is applied, so "RotationAngle.X" replaces the cube's tilt instead of
    // adding to it.
    if (shape_ == Shape3D::Cube)
        p.rotation.setX(kCubeTilt);
    const auto v = float(value_);
    // "Group.Axis": the moved value replaces that one number.
    const QString group = movement_.section(QLatin1Char('.'), 0, 0);
    const QString axis = movement_.section(QLatin1Char('.'), 1, 1);
    // "Width" and "Height" have no axis part and get 2 here, which their branches don't use.
    const int i = axis == QLatin1String("X") ? 0 : axis == QLatin1String("Y") ? 1 : 2;
    if (group == QLatin1String("Position"))
        own[i] = v;
    else if (group == QLatin1String("RotationAngle"))
        p.rotation[i] = v;
    else if (group == QLatin1String("Scale"))
        p.scale[i] = v;
    else if (group == QLatin1String("Width"))
        p.size.setX(v);
    else if (group == QLatin1String("Height"))
        p.size.setY(v);
    // The layer offset is added after the replacement: with "Position.X" at a value of 90, the
    // drawn x is 89.
    p.position = kLayerPosition + own;
    return p;
}

// Each QMatrix4x4 call multiplies on the right, so the last one acts first on a vertex. Reordering
// these lines changes the picture, for instance by making the shape circle the origin instead of
// turning in place.
QMatrix4x4 Scene3D::modelMatrix() const
{
    const ShapePose p = pose();
    QMatrix4x4 m;
    m.translate(p.position);
    m.rotate(p.rotation.z(), 0, 0, 1);
    m.rotate(p.rotation.x(), 1, 0, 0);
    m.rotate(p.rotation.y(), 0, 1, 0);
    // Multiplied per axis: a scale of 90 on a width of 12 gives 1080, and a moving value of 0
    // flattens the shape along that axis.
    m.scale(p.scale * p.size);
    return m;
}

} // namespace presentation::slideshow
