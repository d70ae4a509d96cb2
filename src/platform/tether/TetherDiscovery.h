#pragma once

// Finding managers: a probe goes to the multicast group on every up, non-loopback interface
// and to each configured target; every manager that hears it answers to the prober directly.

#include "platform/tether/Tether.h"

#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

namespace platform::tether::detail {

class Discovery : public QObject {
    Q_OBJECT
public:
    Discovery(const TetherSettings& settings, QObject* parent);
    // Binds the probe port; throws TetherError when it cannot.
    void start();
    // What this manager answers with.
    struct Self {
        QString id;
        QString text;
        quint16 port = 0;
        QByteArray fingerprint;
    };
    void setSelf(std::function<Self()> self) { self_ = std::move(self); }
    void probe();

signals:
    void finished(const QList<platform::tether::ManagerInfo>& managers);

private:
    void readDatagrams();
    void readAnswers();
    void answer(const QHostAddress& to, quint16 port);
    void finish();

    const TetherSettings& settings_;
    QUdpSocket socket_; // the group's port: answers probes
    QUdpSocket probes_; // a port of its own: sends probes and hears the answers
    QTimer timer_;
    std::function<Self()> self_;
    QList<ManagerInfo> found_;
    bool probing_ = false;
};

} // namespace platform::tether::detail
