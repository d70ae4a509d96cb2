#pragma once

// The sign-in window: shows the address opened in the browser while the program waits for
// the browser to come back. "Close" cancels the sign-in and frees its port.

#include <QDialog>
#include <QUrl>

class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace sharing {

class TAuthorizeWindow : public QDialog {
    Q_OBJECT
public:
    explicit TAuthorizeWindow(QWidget* parent = nullptr);

    // Shows the window (modal) for this address.
    void showFor(const QUrl& address);

    QLabel* Label1;
    QPlainTextEdit* Address;
    QPushButton* CloseBtn;
};

} // namespace sharing
