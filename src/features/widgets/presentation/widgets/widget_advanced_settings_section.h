#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LumoraCard;
class LumoraSvgIcon;
class LumoraText;
class LumoraThemeScope;
class LumoraTween;
class QGraphicsOpacityEffect;
class Translator;

// A collapsible section around one content view. The card form heads a card
// with the icon in a 32 px tile, the title over its description and a chevron
// that turns half a turn while open; the open content shows 12 px under the
// card. The compact form is one row of the 16 px icon, the title and a 20 px
// chevron, the content 8 px under it. A click on the header (or Space or
// Enter on it) opens or closes; the content cross-fades over 180 ms.
class WidgetAdvancedSettingsSection final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // None: the advanced appearance title and description.
        std::optional<QString> title{};
        std::optional<QString> description{};
        bool initiallyExpanded = false;
        bool compact = false;
        QString icon = QStringLiteral("assets/svg/settings.svg");
    };

    WidgetAdvancedSettingsSection(LumoraThemeScope &theme, const Translator &translator, QWidget *content,
                                  Options options, QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!_expanded); }
    // The card form's description (a section whose meaning depends on a setting).
    void setDescription(const QString &description);
    QString title() const;
    QString description() const;
    bool isCompact() const { return _compact; }
    QWidget *header() const { return _header; }
    QWidget *content() const { return _content; }
    // The chevron's turn drawn now, 0 (closed) to 180 degrees (open).
    qreal chevronRotation() const;

signals:
    void expandedChanged(bool expanded);

private:
    void applyProgress();

    QWidget *_header;
    QWidget *_content;
    LumoraText *_title;
    LumoraText *_description = nullptr;
    LumoraSvgIcon *_chevron;
    QGraphicsOpacityEffect *_contentOpacity;
    LumoraTween *_progress;
    bool _compact;
    bool _expanded;
};
