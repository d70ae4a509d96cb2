#include "platform/ui/DeferredIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

#include <functional>
#include <memory>
#include <utility>

namespace platform::ui {

namespace {

// Holds how to make an icon and makes it on first use; copies share what was made.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : made_(std::make_shared<Made>(Made{std::move(make), {}, false}))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    // Laying out a list of rows asks every row's icon for its size and whether it is null, even
    // in a list not shown: answered without making the icon. The style's icons come in the sizes
    // lists ask for (16 and 32 pixels, square) and are never null.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made_->done ? made_->icon.actualSize(size, mode, state) : size;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return made_->done && made_->icon.isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    struct Made {
        std::function<QIcon()> make;
        QIcon icon;
        bool done;
    };

    const QIcon& icon()
    {
        if (!made_->done) {
            made_->icon = made_->make();
            made_->done = true;
        }
        return made_->icon;
    }

    std::shared_ptr<Made> made_;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(const QString& styleName) : QProxyStyle(styleName) {}

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    // Arrows turn with the layout direction; everything else is the same icon everywhere.
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    const int key = int(icon) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
    if (const auto known = made_.constFind(key); known != made_.cend())
        return *known;
    const QIcon deferred(new DeferredIconEngine([this, icon, direction] {
        QStyleOption made;
        made.direction = direction;
        return baseStyle()->standardIcon(icon, &made, nullptr);
    }));
    made_.insert(key, deferred);
    return deferred;
}

void deferStyleIcons()
{
    // Once a process: a style sheet set since wraps the style, and would be wrapped in turn.
    static bool deferred = false;
    if (std::exchange(deferred, true))
        return;
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()->name()));
}

} // namespace platform::ui
