#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <optional>

// A 16 px status icon of a chat row, tinted in the warning colour (only this
// message is affected) or the danger colour (the viewer's own switches, a
// blacklisted or spam message), with its reason as tooltip.
class StreamStatusIndicatorIcon final : public LumoraControl {
    Q_OBJECT

public:
    StreamStatusIndicatorIcon(LumoraThemeScope &theme, QString asset, const QString &tooltip, bool warningTone,
                              QWidget *parent = nullptr);

    const QString &asset() const { return _asset; }
    bool warningTone() const { return _warningTone; }
    QColor tint() const;
    // Draws in this colour instead of the tone's (the muted moderation marker).
    void setTint(QColor color);
    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void activate() override {}
    bool showsClickCursor() const override { return false; }
    void paintEvent(QPaintEvent *event) override;

private:
    QString _asset;
    bool _warningTone;
    std::optional<QColor> _tint;
};
