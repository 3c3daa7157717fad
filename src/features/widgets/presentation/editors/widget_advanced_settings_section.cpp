/*
 * Frames one content widget with a clickable header that shows or hides it and turns a chevron.
 * The constructor lays the header out as a plain row or inside a card and puts the content below.
 * A click reaches the event filter, which goes through toggle to setExpanded, the one place where
 * the state changes after construction. The listener hears of changes made by click and by code
 * alike.
 */
#include "features/widgets/presentation/editors/widget_advanced_settings_section.h"

#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

WidgetAdvancedSettingsSection::WidgetAdvancedSettingsSection(LumoraThemeScope &theme, const Translator &translator,
                                                             QWidget *content, Options options, QWidget *parent)
    : QWidget(parent), _header(new QWidget), _content(content),
      _chevron(new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), options.compact ? 20 : 20, std::nullopt)),
      _turn(nullptr), _onExpandedChanged(std::move(options.onExpandedChanged)), _expanded(options.initiallyExpanded)
{
    setObjectName(QStringLiteral("advanced-section"));
    const QString title = options.title.value_or(translator.text(QStringLiteral("ui.advancedAppearance_58739a")));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(options.compact ? 8 : 12);
    _header->setObjectName(QStringLiteral("advanced-header"));
    _header->setCursor(Qt::PointingHandCursor);
    _header->installEventFilter(this);
    _chevron->setObjectName(QStringLiteral("chevron"));
    auto *row = new QHBoxLayout(_header);
    // Compact puts the header straight into the outer layout; otherwise the header becomes the
    // card's content. The content widget sits below in both forms, outside the card.
    if (options.compact) {
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(8);
        row->addWidget(new LumoraSvgIcon(options.icon, 16, std::nullopt));
        row->addWidget(new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.labelLarge; },
                                      LumoraTextColor::primary),
                       1);
        row->addWidget(_chevron);
        outer->addWidget(_header);
    } else {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new LumoraIconTile(theme, options.icon, 32, 20));
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                        LumoraTextColor::primary));
        auto *description = new LumoraText(
            theme,
            options.description.value_or(
                translator.text(QStringLiteral("ui.optionalFineTuneTypographyColorsSpacingAnimation_3f0266"))),
            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        description->setWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        row->addWidget(_chevron);
        auto *card = new LumoraCard(theme);
        card->setContent(_header);
        outer->addWidget(card);
    }
    // Content may be null: the header then still turns its chevron and reports, with nothing to
    // show or hide.
    if (_content) {
        outer->addWidget(_content);
        _content->setVisible(_expanded);
    }
    // The tween runs between 0 (closed) and 1 (open) and each step turns that into degrees: 0.5
    // gives 90. It starts at the end that matches the initial state, and the angle is set once by
    // hand because no step has run yet.
    _turn = new LumoraTween(*_chevron, theme, std::chrono::milliseconds(180), QEasingCurve::OutCubic,
                            _expanded ? 1.0 : 0.0);
    _turn->setOnStep([this] { _chevron->setRotation(180 * _turn->value()); });
    _chevron->setRotation(_expanded ? 180 : 0);
}

void WidgetAdvancedSettingsSection::setExpanded(bool expanded)
{
    // Setting the present state again stops here, so the listener hears of real changes and not of
    // repeated calls.
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _turn->setTarget(expanded);
    // When setTarget starts no animation there are no steps to turn the chevron, so it jumps to
    // its final angle.
    if (!_turn->isRunning())
        _chevron->setRotation(expanded ? 180 : 0);
    if (_content)
        _content->setVisible(expanded);
    // Told last, when the state and the content's visibility are already the new ones.
    if (_onExpandedChanged)
        _onExpandedChanged(expanded);
}

bool WidgetAdvancedSettingsSection::eventFilter(QObject *watched, QEvent *event)
{
    // The click counts on release and inside the header, so a press that is dragged off the header
    // does nothing. A handled release is consumed; the rest goes to QWidget.
    if (watched == _header && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && _header->rect().contains(mouse->position().toPoint())) {
            toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_widget_advanced_settings_section.cpp"
