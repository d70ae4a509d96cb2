#pragma once

// Peers on the local network: discovery, pairing, sending and receiving.

#include <QWidget>

namespace sharing {

class ShareTab;

class PeersPanel : public QWidget {
    Q_OBJECT
public:
    explicit PeersPanel(ShareTab& tab);

private:
    ShareTab& tab_;
};

} // namespace sharing
