/*
 * Draws one textured mesh in a QOpenGLWidget. The setters only store values, mark the mesh or
 * picture dirty and ask for a repaint; paintGL(), which runs with the context current, does the
 * uploads and then draws. initializeGL() builds the GL objects for each context the widget gets
 * and sets usable_ last, so after a failed shader build paintGL() clears to the background and
 * stops. release() frees those objects, when the context is about to go or from the destructor,
 * whichever comes first.
 */
#include "platform/gl/ShapeView.h"

#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>

#include <algorithm>

namespace platform::gl {

namespace {

// GLSL 1.10 / ES 1.00: what every driver down to Mesa's software rasteriser compiles.
const char* const kVertexShader = R"(
attribute highp vec3 position;
attribute highp vec2 texCoord;
uniform highp mat4 matrix;
varying highp vec2 uv;
void main()
{
    uv = texCoord;
    gl_Position = matrix * vec4(position, 1.0);
}
)";

// Alpha is fixed at 1 so that transparent parts of a picture cannot make the widget itself
// see-through.
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D picture;
varying highp vec2 uv;
void main()
{
    gl_FragColor = vec4(texture2D(picture, uv).rgb, 1.0);
}
)";

} // namespace

ShapeView::ShapeView(QWidget* parent) : QOpenGLWidget(parent)
{
    // The format has to be set before the widget makes its context. The depth buffer lets near
    // faces hide far ones whatever the triangle order.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    setFormat(format);
}

ShapeView::~ShapeView()
{
    release();
    // The context goes with the base class, after this part of the view is gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

QString ShapeView::openGLProblem()
{
    QOpenGLContext context;
    if (!context.create())
        return QStringLiteral("No OpenGL context can be made on this display.");
    // The surface takes the format the context really got, since makeCurrent() needs the two to be
    // compatible.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QStringLiteral("OpenGL cannot draw on this display.");
    const bool shaders = QOpenGLShaderProgram::hasOpenGLShaderPrograms(&context);
    context.doneCurrent();
    if (!shaders)
        return QStringLiteral("The OpenGL driver has no shader programs.");
    return {};
}

void ShapeView::setMesh(Mesh mesh)
{
    mesh_ = std::move(mesh);
    meshDirty_ = true;
    update();
}

void ShapeView::setModel(const QMatrix4x4& model)
{
    model_ = model;
    update();
}

void ShapeView::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void ShapeView::setPicture(const QImage& picture)
{
    picture_ = picture;
    pictureDirty_ = true;
    update();
}

void ShapeView::onFailed(std::function<void(const QString& reason)> handler)
{
    // The view is also the receiver, so the connection ends with it. Another call adds a handler
    // and keeps the earlier ones.
    connect(this, &ShapeView::failed, this, std::move(handler));
}

void ShapeView::initializeGL()
{
    // Moving the widget to another window can replace its context: release() then runs while the
    // old one still exists, and this method runs again for the new one.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ShapeView::release,
            Qt::UniqueConnection);
    initializeOpenGLFunctions();
    usable_ = false;
    program_ = std::make_unique<QOpenGLShaderProgram>();
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) ||
        !program_->link()) {
        emit failed(QStringLiteral("The OpenGL driver cannot run the shape's shaders: ") +
                    program_->log().trimmed());
        return;
    }
    texture_.create();
    vertices_ = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    indices_ = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::IndexBuffer);
    vertices_->create();
    indices_->create();
    vao_ = std::make_unique<QOpenGLVertexArrayObject>();
    vao_->create(); // optional: without one the attributes are set at each draw
    // A new context starts with empty buffers and no texture contents, so the kept mesh and
    // picture must be sent again.
    meshDirty_ = true;
    pictureDirty_ = !picture_.isNull();
    usable_ = true;
}

// Nothing to do: paintGL() works out the camera from the current size at every draw.
void ShapeView::resizeGL(int, int) {}

void ShapeView::uploadMesh()
{
    meshDirty_ = false;
    vertices_->bind();
    vertices_->allocate(mesh_.vertices.data(), int(mesh_.vertices.size() * sizeof(Vertex)));
    indices_->bind();
    indices_->allocate(mesh_.indices.data(), int(mesh_.indices.size() * sizeof(quint32)));
    // The vertex array records the attribute layout and the index buffer bound while it is active,
    // so a draw then needs only the array. A Vertex is 20 bytes, with u at offset 12.
    if (vao_->isCreated()) {
        QOpenGLVertexArrayObject::Binder bind(vao_.get());
        vertices_->bind();
        indices_->bind();
        program_->enableAttributeArray("position");
        program_->enableAttributeArray("texCoord");
        program_->setAttributeBuffer("position", GL_FLOAT, offsetof(Vertex, x), 3, sizeof(Vertex));
        program_->setAttributeBuffer("texCoord", GL_FLOAT, offsetof(Vertex, u), 2, sizeof(Vertex));
    }
}

void ShapeView::paintGL()
{
    glClearColor(background_.redF(), background_.greenF(), background_.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!usable_)
        return;
    if (meshDirty_)
        uploadMesh();
    if (pictureDirty_) {
        pictureDirty_ = false;
        const qreal dpr = devicePixelRatioF();
        // The limit is in device pixels: an 800 by 600 widget at ratio 1.5 allows 1200 by 900.
        texture_.upload(picture_, QSize(int(width() * dpr), int(height() * dpr)));
    }
    if (texture_.size().isEmpty() || mesh_.indices.empty())
        return; // nothing to show yet
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE); // every face shows from both sides
    program_->bind();
    const qreal dpr = devicePixelRatioF();
    program_->setUniformValue(
        "matrix", cameraMatrix(QSize(int(width() * dpr), int(height() * dpr))) * model_);
    program_->setUniformValue("picture", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_.id());
    if (vao_->isCreated()) {
        QOpenGLVertexArrayObject::Binder bind(vao_.get());
        glDrawElements(GL_TRIANGLES, GLsizei(mesh_.indices.size()), GL_UNSIGNED_INT, nullptr);
    } else {
        vertices_->bind();
        indices_->bind();
        program_->enableAttributeArray("position");
        program_->enableAttributeArray("texCoord");
        program_->setAttributeBuffer("position", GL_FLOAT, offsetof(Vertex, x), 3, sizeof(Vertex));
        program_->setAttributeBuffer("texCoord", GL_FLOAT, offsetof(Vertex, u), 2, sizeof(Vertex));
        glDrawElements(GL_TRIANGLES, GLsizei(mesh_.indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    program_->release();
}

void ShapeView::release()
{
    // After an earlier call freed everything there is nothing to do, so the destructor may follow
    // the context's signal.
    if (!program_ && !texture_.isCreated())
        return;
    const bool haveContext = context() != nullptr;
    // GL objects can only be deleted while their context, or one sharing with it, is current.
    if (haveContext)
        makeCurrent();
    if (haveContext)
        texture_.destroy();
    vao_.reset();
    vertices_.reset();
    indices_.reset();
    program_.reset();
    usable_ = false;
    if (haveContext)
        doneCurrent();
}

} // namespace platform::gl
