#pragma once

// What a window asks of a 3D view. The view (ShapeView) and Qt's OpenGL libraries it needs live
// in the module qm_gl_view, loaded the first time a 3D view is asked about, so a start that
// shows none never maps them. Only the two functions below cross into the module; the view is
// then used through this interface.

#include "platform/gl/Meshes.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// What the module qm_gl_view gives the program: the rest of it is hidden.
#define QM_GL_VIEW_API __attribute__((visibility("default")))

namespace platform::gl {

class View3D {
public:
    virtual ~View3D() = default;

    // The view's widget, a child of the parent it was made with (which deletes it).
    virtual QWidget* widget() = 0;

    virtual void setMesh(Mesh mesh) = 0;
    virtual void setModel(const QMatrix4x4& model) = 0;
    virtual void setBackground(const QColor& colour) = 0;
    virtual QColor background() const = 0;
    // The picture the shape shows; shared, not copied, until the next frame uploads it.
    virtual void setPicture(const QImage& picture) = 0;
    // Called when OpenGL turns out unusable while the view is set up; the view stays blank.
    virtual void onFailed(std::function<void(const QString& reason)> handler) = 0;

    // The last frame drawn, read back from the card.
    virtual QImage frame() = 0;
    // The largest side a texture may have here (known once the view has been initialised).
    virtual int textureLimit() const = 0;
    // The size of the texture now on the card (empty before the first upload).
    virtual QSize textureSize() const = 0;
    // Texture allocations so far: a new picture of the same size is written in place.
    virtual int textureAllocations() const = 0;
};

// Why this machine cannot show a 3D view (no OpenGL, or one without shaders); empty when it
// can. Asks a context of its own, so it may run before any view is shown.
QM_GL_VIEW_API QString view3DProblem();

// A new 3D view, a child of parent.
QM_GL_VIEW_API View3D* makeView3D(QWidget* parent);

} // namespace platform::gl
