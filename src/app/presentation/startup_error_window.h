#pragma once

#include <QWidget>

#include <functional>

// A plain window shown when start-up fails: the failure's text (selectable,
// so it can be copied into a report) and a Close button. Closing it runs
// `onClosed` once (the program then releases the single instance and ends
// with a non-zero code). It uses no theme: the theme may be what failed.
class StartupErrorWindow final : public QWidget {
    Q_OBJECT

public:
    StartupErrorWindow(const QString &message, std::function<void()> onClosed, QWidget *parent = nullptr);

    QString message() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void()> _onClosed;
    QString _message;
};
