#pragma once

#include <QWidget>

// Window "Create New Photo Album or Play List", created once at start.
class TOrgnHead1 : public QWidget {
    Q_OBJECT
public:
    explicit TOrgnHead1(QWidget* parent = nullptr);
    ~TOrgnHead1() override;
};

extern TOrgnHead1* OrgnHead1;
