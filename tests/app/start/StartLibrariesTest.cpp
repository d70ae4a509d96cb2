// The program's first window comes up without the libraries of the features it has not used
// yet: they are loaded on their first call (cmake/QmLazyLink.cmake).

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

struct FirstWindow {
    bool painted = false;
    QStringList mapped; // file names of the shared libraries mapped at the first paint
};

// Starts the program in an empty data folder; its bench hook lists the mapped libraries when
// the window has painted, then closes it.
FirstWindow startProgram(const qmtest::DataFolder& folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_BENCH_FIRST_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("QM_BENCH_LIBRARIES"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.file(QStringLiteral("config")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.start(QStringLiteral(QM_PROGRAM), {});
    FirstWindow w;
    if (!p.waitForFinished(180000)) {
        ADD_FAILURE() << "the program did not end: " << p.readAllStandardError().constData();
        p.kill();
        p.waitForFinished();
        return w;
    }
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("quillmere: mapped "))
            w.mapped << QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
        w.painted = w.painted || line.startsWith("quillmere: first window painted");
    }
    return w;
}

TEST(StartLibraries, FirstWindowLoadsNoLibraryOfAFeatureNotYetUsed)
{
    qmtest::DataFolder folder;
    const FirstWindow w = startProgram(folder);
    ASSERT_TRUE(w.painted);
    ASSERT_FALSE(w.mapped.isEmpty());
    EXPECT_TRUE(w.mapped.filter(QStringLiteral("libQt6Widgets.so")).size() == 1) << "listed";
    // Video and sound, camera, mail, cloud, archives, catalogue keys, ImageMagick, the
    // picture decoders Qt's plugins do not need, Qt Network with its Kerberos and proxy
    // libraries, Qt's print support, Qt's concurrency module (the program has its own task
    // groups) and Qt's OpenGL modules (only the 3D slide show draws with them).
    for (const char* name : {"libavcodec.so",   "libavformat.so",        "libavfilter.so",
                             "libavutil.so",    "libswscale.so",         "libswresample.so",
                             "libavdevice.so",  "libSDL2-2.0.so",        "libSDL2_mixer-2.0.so",
                             "libcurl.so",      "libgmime-3.0.so",       "libsecret-1.so",
                             "libzip.so",       "libopenjp2.so",         "libcrypto.so",
                             "libssl.so",       "libMagick++-6.Q16.so",  "libMagickCore-6.Q16.so",
                             "libqm_magick.so", "libQt6Network.so",      "libgssapi_krb5.so",
                             "libproxy.so",     "libQt6PrintSupport.so", "libQt6Concurrent.so",
                             "libQt6OpenGL.so", "libQt6OpenGLWidgets.so"})
        EXPECT_TRUE(w.mapped.filter(QLatin1String(name)).isEmpty())
            << name << " was loaded before the first window: "
            << w.mapped.join(QLatin1Char(' ')).toStdString();
}

// Qt reads a picture through the plugin its file name's suffix names; a style sheet's .png would
// first have it ask, and so load, every image plugin.
TEST(StartLibraries, FirstWindowLoadsOnlyTheImagePluginItsStyleNeeds)
{
    qmtest::DataFolder folder;
    const FirstWindow w = startProgram(folder);
    ASSERT_TRUE(w.painted);
    for (const char* name : {"libqgif.so", "libqicns.so", "libqjpeg.so", "libqmng.so", "libqsvg.so",
                             "libqtga.so", "libqtiff.so", "libqwbmp.so", "libqwebp.so"})
        EXPECT_TRUE(w.mapped.filter(QLatin1String(name)).isEmpty())
            << name << " was loaded before the first window: "
            << w.mapped.join(QLatin1Char(' ')).toStdString();
}

} // namespace
