/*
 * Keeps one OpenGL texture in step with a QImage. create() asks the current context which pixel
 * layouts it takes, and upload() uses those answers to shrink, convert and send the picture. size_
 * records the storage the texture has, so an equal size is rewritten in place and another is
 * allocated. Until create() has run, upload() does nothing.
 */
#include "platform/gl/PictureTexture.h"

#include <QOpenGLContext>

namespace platform::gl {

namespace {
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif
} // namespace

void PictureTexture::create()
{
    initializeOpenGLFunctions();
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    // Qt's 32-bit formats are BGRA in memory, which desktop OpenGL takes as it is.
    bgra_ = !context->isOpenGLES();
    // Desktop OpenGL and ES 3 can skip padding at the end of a row; ES 2 cannot, so upload() packs
    // the rows for it.
    rowLength_ = bgra_ || context->format().majorVersion() >= 3;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide_);
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The new texture has no storage yet; an empty size makes the first upload allocate it.
    size_ = QSize();
}

void PictureTexture::destroy()
{
    if (id_)
        glDeleteTextures(1, &id_);
    id_ = 0;
    size_ = QSize();
}

void PictureTexture::upload(const QImage& picture, QSize limit)
{
    if (picture.isNull() || !id_)
        return;
    QImage img = picture;
    // At least 1 by 1, even for a view with no area. With a limit of 800 by 800, a 4000 by 3000
    // picture becomes 800 by 600.
    limit = limit.boundedTo(QSize(maxSide_, maxSide_)).expandedTo(QSize(1, 1));
    if (img.width() > limit.width() || img.height() > limit.height())
        img = img.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    GLenum format = GL_RGBA;
    if (bgra_) {
        const QImage::Format f = img.format();
        if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32 &&
            f != QImage::Format_ARGB32)
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        format = GL_BGRA;
    } else if (img.format() != QImage::Format_RGBA8888_Premultiplied) {
        img = img.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    if (!rowLength_ && img.bytesPerLine() != img.width() * 4)
        img = img.copy(); // tight rows for a driver without a row length
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (rowLength_)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, int(img.bytesPerLine() / 4));
    if (img.size() == size_) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width(), img.height(), format, GL_UNSIGNED_BYTE,
                        img.constBits());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width(), img.height(), 0, format,
                     GL_UNSIGNED_BYTE, img.constBits());
        size_ = img.size();
        ++allocations_;
    }
    // The row length is context state, so a value left behind would skew later uploads by other
    // code.
    if (rowLength_)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace platform::gl
