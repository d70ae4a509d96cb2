#pragma once

#include <QWidget>

// Window "Group Maintenance", created once at start.
class TGroup1 : public QWidget {
    Q_OBJECT
public:
    explicit TGroup1(QWidget* parent = nullptr);
    ~TGroup1() override;
};

extern TGroup1* Group1;
