#include "sharing/mail/MailLayout.h"

#include <algorithm>

namespace sharing::mail {

int attachmentListHeight(int panelHeight, int memoTop, int memoHeight, int gridHeight)
{
    return std::max(0, panelHeight - (memoTop + memoHeight + 20) - gridHeight);
}

MailPanelPlaces mailPanelPlaces(int panelWidth, int panelHeight, const MailPanelDesign& d)
{
    MailPanelPlaces p;
    p.boxWidth = std::max(0, panelWidth - 170);
    // A taller panel gives its extra height to the text; the text never shrinks below its own
    // height just past the threshold.
    p.memoHeight = std::max(d.memoHeight, panelHeight - 785);
    p.listTop = d.memoTop + p.memoHeight + 2;
    p.listHeight = attachmentListHeight(panelHeight, d.memoTop, p.memoHeight, d.gridHeight);
    p.attachLabelTop = p.listTop + 10;
    p.attachButtonTop = p.attachLabelTop + 25;
    p.saveDeleteTop = p.attachButtonTop + d.attachButtonHeight + 5;
    p.gridTop = panelHeight - d.gridHeight;
    return p;
}

} // namespace sharing::mail
