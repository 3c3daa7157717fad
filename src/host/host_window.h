#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

// A top-level window of the program: created hidden at a logical position
// and size, never ending the program when it closes. The application
// module fills it, shows it and drives it afterwards.
class HostWindow final : public QWidget {
    Q_OBJECT

public:
    HostWindow(const QString &title, QPoint origin, QSize size);

Q_SIGNALS:
    // The window closed (a close that its application did not refuse).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};
