#pragma once

#include <QList>
#include <QWidget>

// Settings panels in a column, 16 px apart (nothing before the first or
// after the last).
class SettingsPanelGroup final : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultSpacing = 16;

    explicit SettingsPanelGroup(const QList<QWidget *> &children, int spacing = defaultSpacing,
                                QWidget *parent = nullptr);
};
