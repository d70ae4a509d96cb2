#pragma once

// A 3D view of one textured shape on a plain background, drawn with OpenGL: the shape's mesh
// placed by a model matrix, seen through the fixed camera of Meshes.h, showing its picture in
// plain colours (no lighting), both sides of every face drawn. The picture is uploaded once
// per size and then rewritten in place, never larger than the view or the driver's limit.

#include "platform/gl/Meshes.h"
#include "platform/gl/PictureTexture.h"

#include <QColor>
#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <memory>

class QOpenGLBuffer;
class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

namespace platform::gl {

class ShapeView : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit ShapeView(QWidget* parent = nullptr);
    ~ShapeView() override;

    // Why this machine cannot show a 3D view (no OpenGL, or one without shaders); empty when
    // it can. Asks a context of its own, so it may run before any view is shown.
    static QString openGLProblem();

    void setMesh(Mesh mesh);
    void setModel(const QMatrix4x4& model);
    void setBackground(const QColor& colour);
    QColor background() const { return background_; }
    // The picture the shape shows; shared, not copied, until the next frame uploads it.
    void setPicture(const QImage& picture);

    // The largest side a texture may have here (known once the view has been initialised).
    int textureLimit() const { return texture_.maxSide(); }
    // The size of the texture now on the card (empty before the first upload).
    QSize textureSize() const { return texture_.size(); }
    // Texture allocations so far: a new picture of the same size is written in place.
    int textureAllocations() const { return texture_.allocations(); }

signals:
    // OpenGL turned out unusable while the view was being set up; the view stays blank.
    void failed(const QString& reason);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void uploadMesh();
    void release();

    Mesh mesh_;
    QMatrix4x4 model_;
    QColor background_ = Qt::black;
    QImage picture_;
    bool meshDirty_ = true, pictureDirty_ = false, usable_ = false;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    std::unique_ptr<QOpenGLBuffer> vertices_, indices_;
    std::unique_ptr<QOpenGLVertexArrayObject> vao_;
    PictureTexture texture_;
};

} // namespace platform::gl
