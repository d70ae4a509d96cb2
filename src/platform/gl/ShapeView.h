#pragma once

// A 3D view of one textured shape on a plain background, drawn with OpenGL: the shape's mesh
// placed by a model matrix, seen through the fixed camera of Meshes.h, showing its picture in
// plain colours (no lighting), both sides of every face drawn. The picture is uploaded once
// per size and then rewritten in place, never larger than the view or the driver's limit.

#include "platform/gl/Meshes.h"
#include "platform/gl/PictureTexture.h"
#include "platform/gl/View3D.h"

#include <QColor>
#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <memory>

class QOpenGLBuffer;
class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

namespace platform::gl {

class ShapeView : public QOpenGLWidget, public View3D, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit ShapeView(QWidget* parent = nullptr);
    ~ShapeView() override;

    // Why this machine cannot show a 3D view (no OpenGL, or one without shaders); empty when
    // it can. Asks a context of its own, so it may run before any view is shown.
    static QString openGLProblem();

    QWidget* widget() override { return this; }
    void setMesh(Mesh mesh) override;
    void setModel(const QMatrix4x4& model) override;
    void setBackground(const QColor& colour) override;
    QColor background() const override { return background_; }
    void setPicture(const QImage& picture) override;
    void onFailed(std::function<void(const QString& reason)> handler) override;

    QImage frame() override { return grabFramebuffer(); }
    int textureLimit() const override { return texture_.maxSide(); }
    QSize textureSize() const override { return texture_.size(); }
    int textureAllocations() const override { return texture_.allocations(); }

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
