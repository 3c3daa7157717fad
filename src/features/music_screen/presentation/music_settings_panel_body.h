#pragma once

#include <QList>
#include <QWidget>

// The body of every music page: its sections in one full-width column, 16 px
// apart. The music screen's scroll area scrolls it.
class MusicSettingsPanelBody final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sectionGap = 16;

    explicit MusicSettingsPanelBody(const QList<QWidget *> &sections, QWidget *parent = nullptr);
};
