#pragma once

#include <QWidget>

// Window "Print Pictures, Favorites, and Slide Show Selections", created once at start.
class TPrntPrmpt1 : public QWidget {
    Q_OBJECT
public:
    explicit TPrntPrmpt1(QWidget* parent = nullptr);
    ~TPrntPrmpt1() override;
};

extern TPrntPrmpt1* PrntPrmpt1;
