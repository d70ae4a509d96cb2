/*
 * Checks that a style which puts off making its icons makes them only when they are drawn, once
 * for each kind, and that they look and measure like those of the style it wraps. A counting style
 * placed underneath shows when the wrapped style is really asked, while plain Fusion serves as the
 * reference for pictures and sizes. Icons are painted into images so that they can be compared
 * pixel by pixel. The last test takes the same promise through a real tree view, first hidden and
 * then shown.
 */
#include "platform/ui/DeferredIcons.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fusion, counting the icons it is asked to make.
class CountingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style. The counter belongs to the caller and must
    // outlive this object, so the tests declare it first; being a reference, it can be raised from
    // the const method below.
    explicit CountingStyle(int& made) : QProxyStyle(QStyleFactory::create("Fusion")), made_(made) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        ++made_;
        return QProxyStyle::standardIcon(icon, option, widget);
    }

private:
    int& made_;
};

QImage drawn(const QIcon& icon, int side)
{
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory, so without this fill two equal icons could compare as
    // different wherever they are transparent.
    out.fill(Qt::transparent);
    QPainter p(&out);
    icon.paint(&p, out.rect());
    return out;
}

} // namespace

TEST(DeferredIcons, AnIconIsMadeWhenFirstDrawnAndOnceForEachKind)
{
    int made = 0;
    auto style = std::make_unique<platform::ui::DeferredIconStyle>(new CountingStyle(made));
    const QIcon arrow = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    // A second request for the same kind: drawing it later must reuse the icon made for the first,
    // so the count goes 0, 1, 1, 2 over the steps below.
    const QIcon again = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
    EXPECT_EQ(made, 0);
    drawn(arrow, 16);
    EXPECT_EQ(made, 1);
    drawn(again, 16);
    EXPECT_EQ(made, 1);
    drawn(folder, 16);
    EXPECT_EQ(made, 2);
}

TEST(DeferredIcons, TheSameIconsAsTheWrappedStyle)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    platform::ui::DeferredIconStyle deferred(QStringLiteral("Fusion"));
    for (const QStyle::StandardPixmap kind :
         {QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon, QStyle::SP_DriveHDIcon,
          QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarCloseButton,
          QStyle::SP_MessageBoxWarning}) {
        const QIcon ours = deferred.standardIcon(kind);
        const QIcon theirs = fusion->standardIcon(kind);
        EXPECT_FALSE(ours.isNull()) << kind;
        EXPECT_EQ(ours.availableSizes(), theirs.availableSizes()) << kind;
        // 24 is asked for besides the drawn sizes, since layouts rely on this answer before
        // anything is painted.
        EXPECT_EQ(ours.actualSize(QSize(24, 24)), theirs.actualSize(QSize(24, 24))) << kind;
        for (const int side : {16, 32, 48})
            EXPECT_EQ(drawn(ours, side), drawn(theirs, side)) << kind << " at " << side;
        // pixmap() reaches the icon by another way than paint(), so it is compared on its own.
        EXPECT_EQ(ours.pixmap(32).toImage(), theirs.pixmap(32).toImage()) << kind;
    }
}

// Arrows that turn with the direction stay turned.
TEST(DeferredIcons, RightToLeftArrowsAreTheirOwnIcons)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    platform::ui::DeferredIconStyle deferred(QStringLiteral("Fusion"));
    QStyleOption rtl;
    rtl.direction = Qt::RightToLeft;
    QStyleOption ltr;
    ltr.direction = Qt::LeftToRight;
    // Both directions are asked of one style object, right to left first: an icon kept by kind
    // alone would answer the second request with the first one's arrow.
    const QImage right = drawn(deferred.standardIcon(QStyle::SP_ArrowBack, &rtl), 32);
    const QImage left = drawn(deferred.standardIcon(QStyle::SP_ArrowBack, &ltr), 32);
    EXPECT_EQ(right, drawn(fusion->standardIcon(QStyle::SP_ArrowBack, &rtl), 32));
    EXPECT_EQ(left, drawn(fusion->standardIcon(QStyle::SP_ArrowBack, &ltr), 32));
}

// A list laid out while hidden asks its rows' icons for their size and whether they are null;
// that makes none of them. Shown, it draws them: made then, once.
TEST(DeferredIcons, AHiddenListLaidOutMakesNoIconAndTheShownListDrawsThem)
{
    int made = 0;
    platform::ui::DeferredIconStyle style(new CountingStyle(made));
    QStandardItemModel model;
    // Even rows take the file icon and odd rows the folder icon, so fifty rows need only two
    // kinds, which is the count expected after drawing.
    for (int row = 0; row < 50; ++row)
        model.appendRow(new QStandardItem(
            style.standardIcon(row % 2 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon),
            QStringLiteral("row %1").arg(row)));
    QTreeView view;
    // A widget does not own the style set on it; the style is declared before the view and so
    // outlives it.
    view.setStyle(&style);
    view.setModel(&model);
    view.resize(300, 400);
    view.doItemsLayout();
    // Taken before any icon exists and compared again after drawing, since a height that changed
    // then would make the rows jump.
    const int rowHeight = view.sizeHintForRow(0);
    EXPECT_EQ(made, 0);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // repaint() paints at once instead of queueing an update, so the count can be read straight
    // after it.
    view.viewport()->repaint();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(view.sizeHintForRow(0), rowHeight);

    // The rows are as high as with the icons made at once.
    QStandardItemModel eager;
    eager.appendRow(new QStandardItem(style.baseStyle()->standardIcon(QStyle::SP_DirIcon), "x"));
    QTreeView plain;
    plain.setStyle(style.baseStyle());
    plain.setModel(&eager);
    EXPECT_EQ(plain.sizeHintForRow(0), rowHeight);
}
