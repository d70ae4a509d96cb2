#pragma once

// Connecting to a signal of a class whose library is loaded on its first call (Qt Network): a
// member pointer to such a signal names the stub that loads the library, never the signal, and
// Qt would not find it. The signal is found by its signature on the sender's own meta-object.

#include <QObject>

#include <functional>

namespace platform::os {

// Calls slot each time sender emits signal ("finished()"), in the sender's thread; the signal's
// arguments are not passed. Nothing is called once context is gone. Throws std::logic_error when
// the sender has no such signal.
void connectByName(QObject* sender, const char* signal, QObject* context,
                   std::function<void()> slot);

// The same for a signal whose first argument is a pointer to an object ("sslErrors(QSslSocket*,
// QList<QSslError>)"): slot gets that object.
void connectByName(QObject* sender, const char* signal, QObject* context,
                   std::function<void(QObject*)> slot);

} // namespace platform::os
