#include "sharing/PeersPanel.h"

#include "sharing/ShareTab.h"

namespace sharing {

PeersPanel::PeersPanel(ShareTab& tab) : QWidget(&tab), tab_(tab)
{
    setObjectName(QStringLiteral("PeersPanel"));
}

} // namespace sharing
