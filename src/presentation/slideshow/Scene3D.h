#pragma once

// What the 3D runner shows, without OpenGL: which shape, where and how large, the window's
// bounds, and the shape's moving property at a given time since the show started.

#include "presentation/slideshow/ShowRules.h"

#include <QMatrix4x4>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <optional>

namespace presentation::slideshow {

// The builder's shape buttons after "2D", in their stored order.
enum class Shape3D { Cube = 1, Sphere, Cone, Cylinder, Plane };
// A stored shape number as a shape; 2D and unknown numbers give none.
std::optional<Shape3D> shape3DOf(int geomDisp);

// Every shape sits in a layer at this position.
inline const QVector3D kLayerPosition{-1, -1, 0};
// The cube's own tilt about X, in degrees.
inline constexpr float kCubeTilt = 10;
// The moving property runs from 0 to 360 over 20 s.
inline constexpr double kTurnEnd = 360;
inline constexpr qint64 kTurnMs = 20000;

struct Placement {
    QVector3D position; // within the layer
    float depth = 1, height = 1, width = 1;
};
Placement placementOf(Shape3D shape, bool stretch);

// The runner's window: 1600 x 900 at (0, 0) with "Stretch Photo", else by the size step.
RunnerBounds bounds3D(int sizeStep, bool stretch);

// The properties a show may move, as the builder lists them; "RotationAngle.Y" by default.
const QStringList& movementNames();
inline const QString kDefaultMovement = QStringLiteral("RotationAngle.Y");

// The shape as drawn at one moment, in the window's 3D units.
struct ShapePose {
    QVector3D position; // layer plus the shape's own position
    QVector3D rotation; // degrees about X, Y and Z
    QVector3D scale{1, 1, 1};
    QVector3D size; // width, height, depth
};

class Scene3D {
public:
    // An unknown movement name moves "RotationAngle.Y".
    Scene3D(Shape3D shape, bool stretch, const QString& movement);

    Shape3D shape() const { return shape_; }
    const QString& movement() const { return movement_; }
    const Placement& placement() const { return placement_; }
    // The plane turns once and stops; the other shapes keep turning.
    bool loops() const { return shape_ != Shape3D::Plane; }

    // ms since the shape started moving.
    void setTime(qint64 ms);
    double movedValue() const { return value_; }
    ShapePose pose() const;
    // Scale, then turn (Y, then X, then Z), then place; applied to the unit mesh.
    QMatrix4x4 modelMatrix() const;

private:
    Shape3D shape_;
    QString movement_;
    Placement placement_;
    double value_ = 0;
};

} // namespace presentation::slideshow
