#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class LumoraThemeScope;
class QBoxLayout;
class QHBoxLayout;

// The framed, lightly accent-tinted panel on which a music service shows its
// account or connection: the service's icon tile, the info and the actions
// (to the right from a width of 760, below when narrower).
class MusicServiceConnectionSurface final : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFrom = 760;

    MusicServiceConnectionSurface(LumoraThemeScope &theme, const QString &icon, const QColor &accent, QWidget *info,
                                  QWidget *actions, QWidget *parent = nullptr);

    bool isWide() const { return _wide; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    LumoraThemeScope &_theme;
    QWidget *_tile;
    QWidget *_info;
    QWidget *_actions;
    QWidget *_head;
    QHBoxLayout *_headRow;
    QBoxLayout *_layout;
    bool _wide = true;
};
