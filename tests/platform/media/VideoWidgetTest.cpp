/*
 * Checks that a widget set as the engine's video sink holds the engine's current frame and paints
 * it fitted to its own size.
 */
#include "MediaFixtures.h"

#include "platform/media/MediaEngine.h"
#include "platform/media/VideoWidget.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using platform::media::MediaEngine;
using platform::media::VideoWidget;

TEST(VideoWidgetTest, ShowsTheNewestFrameOfTheEngine)
{
    const auto& m = mediatest::media();
    VideoWidget view;
    view.resize(320, 200);
    view.show();
    MediaEngine e;
    e.SetVideoSink(&view);
    QSignalSpy frames(&e, &MediaEngine::frameReady);
    e.OpenMovie(m.silent, true, true);
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(view.frame(), e.Frame());
    EXPECT_EQ(view.frame().size(), QSize(160, 120));
    // The picture leaves (320 - 266) / 2 = 27 columns on each side, so x = 5 is in the left bar
    // and x = 160 in the picture.
    const QImage shot = view.grab().toImage();
    // Fitted: 160x120 scaled to 266x200, centred; black bars beside it.
    EXPECT_EQ(QColor(shot.pixel(5, 100)), QColor(Qt::black));
    EXPECT_NE(QColor(shot.pixel(160, 100)), QColor(Qt::black));
}
