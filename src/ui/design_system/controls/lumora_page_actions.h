#pragma once

#include <QList>
#include <QWidget>

// The actions of a page header: right-aligned in list order, 8 px apart,
// wrapping onto further lines 8 px apart; vertically centred in each line.
class LumoraPageActions final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraPageActions(const QList<QWidget *> &actions, QWidget *parent = nullptr);
    QSize sizeHint() const override;
};
