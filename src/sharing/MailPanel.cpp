#include "sharing/MailPanel.h"

#include "sharing/ShareTab.h"

namespace sharing {

MailPanel::MailPanel(ShareTab& tab) : QWidget(&tab), tab_(tab)
{
    setObjectName(QStringLiteral("MailPanel"));
}

} // namespace sharing
