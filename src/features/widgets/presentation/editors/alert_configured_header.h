#pragma once

#include <QWidget>

#include <functional>

class LumoraChip;
class LumoraIconButton;
class LumoraSvgIcon;
class LumoraText;
class LumoraThemeScope;
class LumoraTween;

// The bordered row of one configured alert kind: its label, an "active" or
// "paused" chip, a chevron that turns half a turn while the kind is open,
// and a remove button. A tap on the row opens or closes the kind.
class AlertConfiguredHeader final : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString label;
        QString active;
        QString paused;
        QString removeTooltip;
    };

    AlertConfiguredHeader(LumoraThemeScope &theme, Texts texts, std::function<void()> onTap,
                          std::function<void()> onRemove, QWidget *parent = nullptr);

    // The rule's switch and whether the kind is open; shown in place.
    void setState(bool enabled, bool expanded);

    LumoraChip *chip() const { return _chip; }
    LumoraIconButton *removeButton() const { return _remove; }
    QString label() const;
    bool isExpanded() const { return _expanded; }
    qreal chevronRotation() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    LumoraThemeScope &_theme;
    Texts _texts;
    std::function<void()> _onTap;
    LumoraText *_label;
    LumoraChip *_chip;
    LumoraSvgIcon *_chevron;
    LumoraIconButton *_remove;
    LumoraTween *_turn;
    bool _expanded = false;
};
