#pragma once

#include <QWidget>

// Window "EMail Setup", created once at start.
class TEMailSet1 : public QWidget {
    Q_OBJECT
public:
    explicit TEMailSet1(QWidget* parent = nullptr);
    ~TEMailSet1() override;
};

extern TEMailSet1* EMailSet1;
