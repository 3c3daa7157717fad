#pragma once

#include <QList>
#include <QWidget>

// The footer of a dialog: an optional leading element at the left and the
// actions right-aligned, 8 px apart, wrapping onto further lines when they do
// not fit. Without a leading element and with two or more actions, the first
// action takes the leading place.
class LumoraDialogActions final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraDialogActions(QList<QWidget *> actions, QWidget *leading = nullptr, QWidget *parent = nullptr);

    QWidget *leadingElement() const { return _leading; }
    const QList<QWidget *> &trailingActions() const { return _trailing; }

private:
    QWidget *_leading = nullptr;
    QList<QWidget *> _trailing;
};
