#pragma once

// The cloud services.

#include <QWidget>

namespace sharing {

class ShareTab;

class CloudPanel : public QWidget {
    Q_OBJECT
public:
    explicit CloudPanel(ShareTab& tab);

private:
    ShareTab& tab_;
};

} // namespace sharing
