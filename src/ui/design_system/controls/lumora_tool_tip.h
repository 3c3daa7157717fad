#pragma once

#include <QString>
#include <QWidget>

class LumoraThemeScope;

// The themed tooltip window: tooltip fill, popover radius, the small label
// style in the tooltip text colour. Controls show it after the hover delay.
class LumoraToolTip final : public QWidget {
    Q_OBJECT
public:
    LumoraToolTip(LumoraThemeScope &theme, QWidget *owner);

    const QString &text() const { return _text; }
    void setText(const QString &text);
    // Shows the tooltip centred under `anchor` (above it where the screen
    // ends below), moved inside the anchor's window where it fits there and
    // always inside the screen; a text wider than the screen wraps.
    void showBelow(QWidget *anchor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _text;
    int _maxWidth = 0;
};
