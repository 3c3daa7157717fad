#pragma once

#include "ui/design_system/controls/lumora_text.h"

#include <QLabel>
#include <QString>
#include <QWidget>

class LumoraCard;
class LumoraThemeScope;
class QLayout;
class QVBoxLayout;

// Small pieces the moderation views share.

// A text wrapped to the width it gets, free to narrow below its longest line.
LumoraText *moderationWrappedText(LumoraThemeScope &theme, const QString &text, LumoraText::Style style,
                                  LumoraText::Color color, QWidget *parent);

// Lays `owner` out as one card around `content` and gives the card.
LumoraCard *moderationCardFrame(LumoraThemeScope &theme, QWidget *content, QWidget *owner);

// Empties a layout that is drawn again: its widgets leave at once (so
// lookups by name see only the new ones) and are deleted later, as a click
// handler may still run inside one of them.
void clearModerationLayout(QLayout *layout);

// A column with a 1 px rounded border in the palette's border colour.
class ModerationBorderedBox final : public QWidget {
    Q_OBJECT
public:
    explicit ModerationBorderedBox(LumoraThemeScope &theme, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return _column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QVBoxLayout *_column;
};

// The round initial of a moderator: the accent at 8% opacity under the first
// letter of the trimmed name in upper case, "?" for a blank name.
class ModeratorAvatar final : public QWidget {
    Q_OBJECT
public:
    ModeratorAvatar(LumoraThemeScope &theme, const QString &name, QWidget *parent = nullptr);
    const QString &initial() const { return _initial; }
    static QString initialOf(const QString &name);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _initial;
};

// A text the streamer can select and copy, in the body style of the theme.
class ModerationSelectableText final : public QLabel {
    Q_OBJECT
public:
    ModerationSelectableText(LumoraThemeScope &theme, const QString &text, bool small, QWidget *parent = nullptr);

private:
    void restyle();
    LumoraThemeScope &_theme;
    bool _small;
};
