/*
 * Lays out one provider as a bordered box with a header and, while expanded, a divider and the
 * caller's content under it. The action is optional, and its presence decides whether the header
 * gets a hand cursor, an accessible button role and a chevron. A mouse click and the accessible
 * action both end in the same callback. The row never changes its expanded state itself: it is
 * fixed at construction, so the owner makes a new row to show the other state.
 */
#include "features/settings/presentation/cards/tts_provider_row.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The upper part of a provider row: reports a click inside it.
class TtsProviderRowHeader final : public QWidget {
public:
    explicit TtsProviderRowHeader(std::function<void()> onClick) : _onClick(std::move(onClick))
    {
        // Without an action the cursor stays normal and clicks do nothing.
        if (_onClick)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // Checking the position lets the user cancel a click by dragging off the header.
        if (_onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

// A 1 px line in the palette's border colour.
class TtsProviderRowDivider final : public QWidget {
public:
    explicit TtsProviderRowDivider(LumoraThemeScope &theme) : _theme(theme) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is read at each paint, so a repaint after a theme change picks up the new
        // one.
        painter.fillRect(rect(), _theme.palette().border);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

// The box gets functions instead of fixed colours, so they can be evaluated against whichever
// theme is current.
TtsProviderRow::TtsProviderRow(LumoraThemeScope &theme, Options options, QWidget *parent)
    : SettingsBox(
          theme, [](const LumoraTheme &current) { return current.palette().surfaceHover; },
          [](const LumoraTheme &current) { return current.palette().border; }, 12, parent),
      _onTap(std::move(options.onTap)), _expanded(options.expanded)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The constructor must test _onTap from here on, because options.onTap has been moved from.
    _header = new TtsProviderRowHeader(_onTap ? [this] { tap(); } : std::function<void()>());
    // A header that takes a click is a button named by what it shows.
    if (_onTap)
        lumoraDescribe(_header, [this] {
            LumoraAccessibleFacts facts;
            // Read when the facts are asked for, not now: the header has no texts at this point.
            facts.name = lumoraShownText(*_header);
            facts.leaf = true;
            return facts;
        }, [this] { tap(); });
    auto *headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    headerRow->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *title = new LumoraText(
        theme, options.title, [](const LumoraTextTheme &text) { return text.titleSmall; }, LumoraTextColor::primary);
    titleLine->addWidget(title);
    if (options.badgeLabel) {
        _badge = new LumoraChip(theme, *options.badgeLabel, options.badgeTone);
        titleLine->addWidget(_badge);
    }
    // The stretch takes the spare width, which keeps the badge next to the title.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    _description = new LumoraText(
        theme, options.description, [](const LumoraTextTheme &text) { return text.bodySmall; },
        LumoraTextColor::muted);
    // With the Ignored policy a long description does not force the row to be wider; it takes the
    // width that is left.
    _description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(_description);
    headerRow->addLayout(texts, 1);
    if (_onTap) {
        // A quarter turn back while expanded.
        _chevron = new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), 18, theme.palette().textMuted);
        _chevron->setRotation(_expanded ? -90 : 0);
        // The icon holds a plain colour, so it has to be recoloured on a theme change. With the
        // icon as context, the connection ends when the icon is destroyed.
        connect(&theme, &LumoraThemeScope::changed, _chevron,
                [chevron = _chevron, &theme] { chevron->setColor(theme.palette().textMuted); });
        headerRow->addWidget(_chevron, 0, Qt::AlignVCenter);
    }
    column->addWidget(_header);

    // The child becomes part of the row only when expanded, so a caller should create one only in
    // that case.
    if (_expanded && options.child) {
        column->addWidget(new TtsProviderRowDivider(theme));
        auto *holder = new QWidget;
        auto *padded = new QVBoxLayout(holder);
        padded->setContentsMargins(12, 12, 12, 12);
        padded->addWidget(options.child);
        column->addWidget(holder);
    }
}

void TtsProviderRow::tap()
{
    // The action can lead to a rebuild that replaces this row, so it stays the last step.
    if (_onTap)
        _onTap();
}

#include "moc_tts_provider_row.cpp"
