#pragma once

#include "features/widgets/domain/widget_theme_config.h"
#include "features/widgets/domain/widget_theme_descriptor.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QWidget>

#include <functional>

class LumoraThemeScope;
class Translator;

// Whether `descriptor` is the theme the draft `config` uses. An imported
// package is chosen by its installed id, or, without one, when it was
// applied as custom CSS over the default theme; a built-in or hosted theme
// only while the draft carries no package and no custom CSS.
bool widgetThemeIsSelected(const WidgetThemeDescriptor &descriptor, const WidgetThemeConfig &config);

// The small "reset to theme default" link beside a customized value.
class WidgetThemeResetAction final : public QWidget {
    Q_OBJECT

public:
    WidgetThemeResetAction(LumoraThemeScope &theme, const Translator &translator, std::function<void()> onTap,
                           QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
};

// One theme offered for the kind: its name, author and source; tinted with
// the accent while selected; imported packages carry a delete button.
class WidgetThemeOptionCard final : public QWidget {
    Q_OBJECT

public:
    WidgetThemeOptionCard(LumoraThemeScope &theme, const Translator &translator,
                          const WidgetThemeDescriptor &descriptor, bool selected, std::function<void()> onSelect,
                          std::function<void()> onDelete, QWidget *parent = nullptr);

    bool isSelected() const { return _selected; }
    // The source chip's text: default, custom (imported) or "LUMORA".
    QString sourceLabel() const { return _sourceLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    std::function<void()> _onSelect;
    bool _selected;
    QString _sourceLabel;
};

// The theme card of the settings column: the themes offered for the kind
// (or the loading or empty text), then the theme tools with import and
// template export.
class WidgetThemeSection final : public QWidget {
    Q_OBJECT

public:

    WidgetThemeSection(LumoraThemeScope &theme, const Translator &translator, const WidgetThemeSectionInputs &inputs,
                       QWidget *parent = nullptr);

    QList<WidgetThemeOptionCard *> cards() const { return _cards; }

private:
    QList<WidgetThemeOptionCard *> _cards;
};
