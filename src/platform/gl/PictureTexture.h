#pragma once

// A picture as an OpenGL texture: allocated once per size and then rewritten in place, never
// larger than the limit it is given. Every call needs the texture's context current.

#include <QImage>
#include <QOpenGLFunctions>
#include <QSize>

namespace platform::gl {

class PictureTexture : protected QOpenGLFunctions {
public:
    void create();
    void destroy();
    bool isCreated() const { return id_ != 0; }
    GLuint id() const { return id_; }

    // Scales the picture down to fit limit (and the driver's largest texture) when it is
    // larger; a picture of the texture's size is written over it, another size allocates anew.
    void upload(const QImage& picture, QSize limit);

    QSize size() const { return size_; }
    int maxSide() const { return maxSide_; }
    int allocations() const { return allocations_; }

private:
    GLuint id_ = 0;
    QSize size_;
    int maxSide_ = 0;
    int allocations_ = 0;
    bool bgra_ = false, rowLength_ = false;
};

} // namespace platform::gl
