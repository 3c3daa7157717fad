/*
 * Builds a collapsible section whose header opens and closes a content widget supplied by the
 * caller. Clicks, keys and the accessible action all end in toggle() and so in setExpanded(),
 * which records the new state, aims the tween at 1 or 0 and emits expandedChanged. The tween's
 * value is the single source for the drawing: applyProgress() turns it into the chevron's angle
 * and the content's opacity. Visibility also depends on _expanded, so the logical state changes at
 * once while the picture follows.
 */
#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// The header of a collapsible section: the whole row reacts to a click and,
// focused, to Space and Enter. Its focus is drawn as the kit draws it: by the
// card around it (`onFocusShown`), or, without one, along its own edge.
class AdvancedSectionHeader final : public QWidget {
public:
    // The theme is kept by reference and must outlive the header.
    AdvancedSectionHeader(LumoraThemeScope &theme, std::function<void()> onToggle)
        : _theme(theme), _onToggle(std::move(onToggle))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Set when a card around the header shows its focus.
    void setOnFocusShown(std::function<void(bool)> onFocusShown) { _onFocusShown = std::move(onFocusShown); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Draws only when no callback is set, as in the compact form; otherwise the card shows the
        // focus and a second ring would appear inside it.
        if (hasFocus() && !_onFocusShown) {
            QPainter painter(this);
            paintLumoraFocusRing(painter, _theme, QRectF(rect()), _theme.components().controlRadius);
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        showFocus(true);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        showFocus(false);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release has to fall inside the header, so pressing and then dragging off it cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onToggle();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            _onToggle();
            // Returning without calling the base class keeps the key from travelling on to the
            // parent widget.
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Sends a focus change to whoever draws it: the card through the callback, or this widget
    // through a repaint.
    void showFocus(bool shown)
    {
        if (_onFocusShown)
            _onFocusShown(shown);
        else
            update();
    }

    LumoraThemeScope &_theme;
    std::function<void()> _onToggle;
    std::function<void(bool)> _onFocusShown;
};

constexpr std::chrono::milliseconds advancedSectionFade{180};

} // namespace

// Starts the tween at its end value, 1.0 for an initially open section and 0.0 for a closed one,
// so the first display does not animate. The content is taken over as a child, and the form is
// chosen once here, with no way to change it later.
WidgetAdvancedSettingsSection::WidgetAdvancedSettingsSection(LumoraThemeScope &theme, const Translator &translator,
                                                             QWidget *content, Options options, QWidget *parent)
    : QWidget(parent), _header(new AdvancedSectionHeader(theme, [this] { toggle(); })), _content(content),
      _chevron(new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), 20, theme.palette().textMuted)),
      _contentOpacity(new QGraphicsOpacityEffect(this)),
      _progress(new LumoraTween(*this, theme, advancedSectionFade, QEasingCurve::OutCubic,
                                options.initiallyExpanded ? 1.0 : 0.0)),
      _compact(options.compact), _expanded(options.initiallyExpanded)
{
    setObjectName(QStringLiteral("widget-advanced-settings-section"));
    _header->setObjectName(QStringLiteral("header"));
    // A button named by the section's title, expanded while the section is open.
    lumoraDescribe(_header, [this] {
        LumoraAccessibleFacts facts;
        facts.name = _title ? _title->text() : QString();
        facts.hasPopup = true;
        facts.expanded = _expanded;
        facts.leaf = true;
        return facts;
    }, [this] { toggle(); });
    // Only an absent option falls back to the translated text; a title given as an empty string
    // stays empty.
    const QString titleText =
        options.title.value_or(translator.text(QStringLiteral("ui.advancedAppearance_58739a")));
    // The lambda copies the flag instead of capturing this, so the style choice does not depend on
    // the section when it is asked for again.
    _title = new LumoraText(theme, titleText,
                            [compact = _compact](const LumoraTextTheme &t) {
                                return compact ? t.labelLarge : t.titleSmall.withWeight(QFont::DemiBold);
                            },
                            LumoraTextColor::primary);
    _title->setObjectName(QStringLiteral("title"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(_compact ? 8 : 12);

    auto *row = new QHBoxLayout(_header);
    // This branch creates no description, so _description stays null and the description methods
    // have to check for it.
    if (_compact) {
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(8);
        row->addWidget(new LumoraSvgIcon(options.icon, 16, theme.palette().textMuted));
        row->addWidget(_title, 1);
        row->addWidget(_chevron);
        layout->addWidget(_header);
    } else {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new LumoraIconTile(theme, options.icon, 32, 20), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(_title);
        _description = new LumoraText(
            theme,
            options.description.value_or(
                translator.text(QStringLiteral("ui.optionalFineTuneTypographyColorsSpacingAnimation_3f0266"))),
            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        _description->setWrap(true);
        _description->setObjectName(QStringLiteral("description"));
        texts->addWidget(_description);
        row->addLayout(texts, 1);
        row->addWidget(_chevron, 0, Qt::AlignVCenter);
        auto *card = new LumoraCard(theme);
        card->setContent(_header);
        // The cast holds because the constructor always makes _header an AdvancedSectionHeader;
        // the member is a plain QWidget since that type is local to this source.
        static_cast<AdvancedSectionHeader *>(_header)->setOnFocusShown([card](bool shown) { card->setFocusShown(shown); });
        layout->addWidget(card);
    }
    // The chevron is the connection's context object, so the recolouring ends when the chevron is
    // destroyed.
    connect(&theme, &LumoraThemeScope::changed, _chevron,
            [chevron = _chevron, &theme] { chevron->setColor(theme.palette().textMuted); });

    _content->setParent(this);
    // The content takes ownership of the effect, and an effect it already carried is deleted by
    // this call.
    _content->setGraphicsEffect(_contentOpacity);
    layout->addWidget(_content);
    _progress->setOnStep([this] { applyProgress(); });
    _progress->setOnFinished([this] { applyProgress(); });
    // Brings angle, opacity and visibility in line with the starting value before the first step
    // of the tween.
    applyProgress();
}

// Does nothing when the state is unchanged, so no signal is repeated. The signal goes out when the
// change is requested, not when the fade has ended.
void WidgetAdvancedSettingsSection::setExpanded(bool expanded)
{
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _progress->setTarget(expanded);
    // Needed right away when opening: with _expanded true the content becomes visible even at
    // progress 0, and the tween then fades it in. It must follow the assignment of _expanded,
    // which it reads.
    applyProgress();
    Q_EMIT expandedChanged(expanded);
}

// Ignored in the compact form, which has no description.
void WidgetAdvancedSettingsSection::setDescription(const QString &description)
{
    if (_description)
        _description->setText(description);
}

QString WidgetAdvancedSettingsSection::title() const { return _title->text(); }

QString WidgetAdvancedSettingsSection::description() const
{
    return _description ? _description->text() : QString();
}

qreal WidgetAdvancedSettingsSection::chevronRotation() const { return 180.0 * _progress->value(); }

// At progress 0.25, for example, the chevron stands at 45 degrees and the content at a quarter of
// full opacity. A closing section at that point is still visible; it hides when the value reaches
// 0.
void WidgetAdvancedSettingsSection::applyProgress()
{
    const qreal progress = _progress->value();
    _chevron->setRotation(180.0 * progress);
    _contentOpacity->setOpacity(progress);
    // A fully shown content draws directly, without the effect's offscreen pass.
    _contentOpacity->setEnabled(progress < 1.0);
    // Closing keeps the content until it has faded out.
    _content->setVisible(_expanded || progress > 0.0);
}

#include "moc_widget_advanced_settings_section.cpp"
