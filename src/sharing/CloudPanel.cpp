#include "sharing/CloudPanel.h"

#include "sharing/ShareTab.h"

namespace sharing {

CloudPanel::CloudPanel(ShareTab& tab) : QWidget(&tab), tab_(tab)
{
    setObjectName(QStringLiteral("CloudPanel"));
}

} // namespace sharing
