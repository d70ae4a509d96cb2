#pragma once

#include <QWidget>

// Window "Photo Settings", created once at start.
class TPictPrmt1 : public QWidget {
    Q_OBJECT
public:
    explicit TPictPrmt1(QWidget* parent = nullptr);
    ~TPictPrmt1() override;
};

extern TPictPrmt1* PictPrmt1;
