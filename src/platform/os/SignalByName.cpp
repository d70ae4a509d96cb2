#include "platform/os/SignalByName.h"

#include <QMetaMethod>
#include <QPointer>

#include <stdexcept>
#include <string>

namespace platform::os {

namespace {

// Lives with the sender; calls the slot while the context lives.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    SignalRelay(QObject* sender, QObject* context, std::function<void()> plain,
                std::function<void(QObject*)> withObject)
        : QObject(sender), context_(context), plain_(std::move(plain)),
          withObject_(std::move(withObject))
    {
    }

public slots:
    void fire()
    {
        if (context_)
            plain_();
    }
    void fireWith(QObject* object)
    {
        if (context_)
            withObject_(object);
    }

private:
    QPointer<QObject> context_;
    std::function<void()> plain_;
    std::function<void(QObject*)> withObject_;
};

void relay(QObject* sender, const char* signal, SignalRelay* r, const char* slot)
{
    const QMetaObject* meta = sender->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    if (index < 0) {
        delete r;
        throw std::logic_error(std::string(meta->className()) + " has no signal " + signal);
    }
    // By index, so the first argument, a pointer to an object of the sender's library, reaches
    // fireWith as the QObject it is.
    const int method = r->metaObject()->indexOfSlot(slot);
    QMetaObject::connect(sender, index, r, method, Qt::AutoConnection);
}

} // namespace

void connectByName(QObject* sender, const char* signal, QObject* context,
                   std::function<void()> slot)
{
    relay(sender, signal, new SignalRelay(sender, context, std::move(slot), {}), "fire()");
}

void connectByName(QObject* sender, const char* signal, QObject* context,
                   std::function<void(QObject*)> slot)
{
    relay(sender, signal, new SignalRelay(sender, context, {}, std::move(slot)),
          "fireWith(QObject*)");
}

} // namespace platform::os

#include "SignalByName.moc"
