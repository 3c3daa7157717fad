#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class LumoraSvgIcon;
class LumoraThemeScope;
class LumoraTween;
class Translator;

// A collapsible frame around one content view: a card with an icon tile,
// title, description and a turning chevron, the content shown under it when
// expanded; or, compact, one header row with the content below it. The
// expanded state is reported, so a page that rebuilds its editors can keep
// it while it stays open.
class WidgetAdvancedSettingsSection final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // None: "Advanced appearance" and its description.
        std::optional<QString> title;
        std::optional<QString> description;
        bool initiallyExpanded = false;
        bool compact = false;
        QString icon = QStringLiteral("assets/svg/settings.svg");
        // Told every time the section opens or closes.
        std::function<void(bool expanded)> onExpandedChanged;
    };

    WidgetAdvancedSettingsSection(LumoraThemeScope &theme, const Translator &translator, QWidget *content,
                                  Options options, QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!_expanded); }
    QWidget *header() const { return _header; }
    QWidget *content() const { return _content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_header;
    QWidget *_content;
    LumoraSvgIcon *_chevron;
    LumoraTween *_turn;
    std::function<void(bool)> _onExpandedChanged;
    bool _expanded;
};
