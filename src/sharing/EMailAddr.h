#pragma once

#include <QWidget>

// Window "EMail Contacts", created once at start.
class TEMailAddr1 : public QWidget {
    Q_OBJECT
public:
    explicit TEMailAddr1(QWidget* parent = nullptr);
    ~TEMailAddr1() override;
};

extern TEMailAddr1* EMailAddr1;
