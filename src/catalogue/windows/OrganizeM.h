#pragma once

#include <QWidget>

// Window "Media and Document Info", created once at start.
class TOrganize1 : public QWidget {
    Q_OBJECT
public:
    explicit TOrganize1(QWidget* parent = nullptr);
    ~TOrganize1() override;
};

extern TOrganize1* Organize1;
