#pragma once

// The style's own icons (a tool bar's extension arrow, the folder tree's folders) made when first
// drawn instead of when asked for. Making one looks through the icon theme and, on the first
// picture read, has Qt load every image format plugin: about 10 ms at start for icons not drawn
// then (every tool bar asks for its extension arrow when it is built, and the Select tab's
// hidden folder tree for its rows' icons when it is laid out).

#include <QProxyStyle>

namespace platform::ui {

class DeferredIconStyle : public QProxyStyle {
public:
    // Wraps the style of that name (the application's own when it is made at start).
    explicit DeferredIconStyle(const QString& styleName);
    // Wraps base, which it owns.
    explicit DeferredIconStyle(QStyle* base);

    // The same icon as the wrapped style's, made the first time any copy of it is drawn or
    // measured; one icon for each kind, so it is made once.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> made_;
};

// Puts the application's style behind DeferredIconStyle, once.
void deferStyleIcons();

} // namespace platform::ui
