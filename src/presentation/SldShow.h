#pragma once

#include "platform/table/ClientDataSet.h"
#include <QWidget>

// Window "Quillmere Slide Show", created once at start.
class TSldShow1 : public QWidget {
    Q_OBJECT
public:
    explicit TSldShow1(QWidget* parent = nullptr);
    ~TSldShow1() override;
    // Slide and sound tables; closed by the main window before exit encryption.
    platform::TClientDataSet ClientDataSet2;
    platform::TClientDataSet ClientDataSet3;
};

extern TSldShow1* SldShow1;
