#pragma once

// Mail: receiving, viewing, composing and sending.

#include <QWidget>

namespace sharing {

class ShareTab;

class MailPanel : public QWidget {
    Q_OBJECT
public:
    explicit MailPanel(ShareTab& tab);

private:
    ShareTab& tab_;
};

} // namespace sharing
