#pragma once

#include <QWidget>

class LumoraSvgIcon;
class LumoraThemeScope;
class LumoraTween;

// A group of alert settings under a plain header row (a small icon, the
// title and a chevron that turns half a turn while open); a tap on the row
// opens or closes it, and the content follows 8 px under the row. It starts
// closed.
class AlertCompactSection final : public QWidget {
    Q_OBJECT

public:
    AlertCompactSection(LumoraThemeScope &theme, const QString &icon, const QString &title, QWidget *content,
                        QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!_expanded); }
    QWidget *header() const { return _header; }
    QWidget *content() const { return _content; }
    // The chevron's turn drawn now, 0 closed .. 180 open.
    qreal chevronRotation() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_header;
    QWidget *_content;
    LumoraSvgIcon *_chevron;
    LumoraTween *_turn;
    bool _expanded = false;
};
