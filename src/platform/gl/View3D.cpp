/*
 * Forwards both module entry points to ShapeView, handing it back as View3D.
 */
#include "platform/gl/View3D.h"

#include "platform/gl/ShapeView.h"

namespace platform::gl {

QString view3DProblem()
{
    return ShapeView::openGLProblem();
}

View3D* makeView3D(QWidget* parent)
{
    return new ShapeView(parent);
}

} // namespace platform::gl
