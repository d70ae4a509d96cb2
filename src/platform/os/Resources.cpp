/*
 * Finds the resource folder once and builds paths below it. The environment variable wins, then
 * the folders from the executable upwards, then a fixed fallback that is returned without a check.
 */
#include "platform/os/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform::os {

namespace {

bool looksLikeResources(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/styles")).isDir() ||
           QFileInfo(dir + QStringLiteral("/help")).isDir();
}

QString findResourceDir()
{
    const QByteArray env = qgetenv("QM_RESOURCE_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QDir dir(QCoreApplication::applicationDirPath());
    // Walk up from the executable: build/src/app/quillmere finds <source>/resources through the
    // build folder's parent; an install finds ../share/quillmere.
    for (int up = 0; up < 5; ++up) {
        // With the executable in /opt/q/bin, the second round looks at /opt/q/share/quillmere. The
        // five rounds cover its own folder and up to four above.
        const QString installed = dir.filePath(QStringLiteral("share/quillmere"));
        if (looksLikeResources(installed))
            return installed;
        const QString tree = dir.filePath(QStringLiteral("resources"));
        if (looksLikeResources(tree))
            return tree;
        if (!dir.cdUp())
            break;
    }
#ifdef QM_SOURCE_RESOURCES
    return QStringLiteral(QM_SOURCE_RESOURCES);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
#endif
}

} // namespace

QString resourceDir()
{
    // Searched on the first call and then kept, so a later change of QM_RESOURCE_DIR has no
    // effect. Without that variable the application object must exist by then.
    static const QString dir = findResourceDir();
    return dir;
}

QString resourcePath(const QString& relative)
{
    return resourceDir() + QLatin1Char('/') + relative;
}

} // namespace platform::os
