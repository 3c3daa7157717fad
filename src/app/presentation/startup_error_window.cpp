/*
 * Shows a start-up failure in a bare window and reports its closing through a callback. The Close
 * button and the window frame both end in the close event, which is where the callback runs.
 */
#include "app/presentation/startup_error_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

StartupErrorWindow::StartupErrorWindow(const QString &message, std::function<void()> onClosed, QWidget *parent)
    : QWidget(parent, Qt::Window), _onClosed(std::move(onClosed)), _message(message)
{
    setWindowTitle(QStringLiteral("Lumora Desk"));
    // Closing only hides the window; deleting it is left to its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Lumora Desk could not start."));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *text = new QLabel;
    // Markup characters in the message appear as they are instead of being read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setText(message);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setObjectName(QStringLiteral("message"));
    layout->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    setMinimumWidth(420);
}

QString StartupErrorWindow::message() const { return _message; }

void StartupErrorWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Emptying the member before the call means a repeated close event, even one raised inside the
    // callback, finds nothing to run.
    if (auto onClosed = std::exchange(_onClosed, {}))
        onClosed();
}
