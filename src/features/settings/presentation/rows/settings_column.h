#pragma once

#include <QWidget>

class QVBoxLayout;

// Widgets stacked top to bottom with a gap of its own before each one (none
// before the first), each stretched to the column's width unless aligned.
class SettingsColumn final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsColumn(QWidget *parent = nullptr);

    SettingsColumn &add(QWidget *child, int gapBefore = 0, Qt::Alignment alignment = {});
    int count() const;

private:
    QVBoxLayout *_layout;
};
