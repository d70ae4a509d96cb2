/*
 * Builds a modal dialog once and reuses it for each sign-in. showFor puts the address into a
 * read-only box, from which it can be copied, and opens the dialog without waiting for it.
 */
#include "sharing/AuthorizeWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sharing {

TAuthorizeWindow::TAuthorizeWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Authorize"));
    setWindowTitle(QStringLiteral("Authorize"));
    setModal(true);
    resize(900, 600);
    Label1 = new QLabel(QStringLiteral("Complete the sign-in in the browser window that "
                                       "opened. If none opened, open this address in your "
                                       "browser:"),
                        this);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Address = new QPlainTextEdit(this);
    Address->setObjectName(QStringLiteral("Address"));
    Address->setReadOnly(true);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Address, 1);
    v->addLayout(buttons);
    // CloudPanel cancels the sign-in on rejected, so this must stay a reject; the panel itself
    // closes the window with Accepted, which cancels nothing.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TAuthorizeWindow::showFor(const QUrl& address)
{
    // The encoded form keeps escapes such as %20, so a copied address reaches the browser
    // unchanged.
    Address->setPlainText(address.toString(QUrl::FullyEncoded));
    // open() returns at once, unlike exec(), so the caller carries on while the window is up.
    open();
}

} // namespace sharing
