#include "platform/image/DecodeWarnings.h"

#include <QByteArrayView>
#include <QLoggingCategory>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::image {

namespace {

constexpr QByteArrayView kReaders("qt.gui.imageio");

thread_local DecodeWarnings* current = nullptr;
std::atomic<QtMessageHandler> previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;

bool fromReader(const char* category)
{
    return category && QByteArrayView(category).startsWith(kReaders);
}

// libjpeg's words for data that is missing or wrong; "extraneous bytes" before a marker lose
// no pixel, so they do not count.
bool meansDamage(const QString& message)
{
    if (message.contains(QLatin1String("extraneous bytes"), Qt::CaseInsensitive))
        return false;
    return message.contains(QLatin1String("Corrupt JPEG data"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("Premature end"), Qt::CaseInsensitive);
}

// A user's logging rules must not hide the readers' warnings from us.
void keepReaderWarnings(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (fromReader(category->categoryName()))
        category->setEnabled(QtWarningMsg, true);
}

} // namespace

struct WarningSink {
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (current && type == QtWarningMsg && fromReader(context.category)) {
            current->take(message);
            return;
        }
        if (const QtMessageHandler previous = previousHandler.load())
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
};

DecodeWarnings::DecodeWarnings() : outer_(current)
{
    // Installed once; a handler installed after ours is expected to pass messages on to it.
    static std::once_flag once;
    std::call_once(once, [] {
        previousHandler = qInstallMessageHandler(&WarningSink::handle);
        previousFilter = QLoggingCategory::installFilter(&keepReaderWarnings);
    });
    current = this;
}

DecodeWarnings::~DecodeWarnings()
{
    current = outer_;
}

void DecodeWarnings::take(const QString& message)
{
    if (damage_.isEmpty() && meansDamage(message))
        damage_ = message.trimmed();
}

} // namespace platform::image
