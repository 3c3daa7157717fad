/*
 * Builds one clickable panel for a stored session, top to bottom: a header strip with an optional
 * Resume button, a grid of counters, a thin line, and a footer of chips beside the details button.
 * The constructor does all the building from its inputs, and the only later change is in
 * resizeEvent, which turns the footer from a row into a column. Clicks go out through the two
 * callbacks in the inputs, and the card itself loads or changes no session.
 */
#include "features/history/presentation/history_session_card.h"

#include "features/history/presentation/history_format.h"
#include "features/history/presentation/history_metrics_grid.h"
#include "features/history/presentation/history_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int cardFooterWideWidth = 600;

class HistoryCardLine final : public QWidget {
public:
    explicit HistoryCardLine(LumoraThemeScope &theme) : _theme(theme) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = LumoraWorkspacePalette::resolve(_theme.theme()).divider;
        color.setAlphaF(color.alphaF() * 0.72);
        painter.fillRect(rect(), color);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

HistorySessionCard::HistorySessionCard(const HistoryDialogContext &context, Inputs inputs, QWidget *parent)
    : QWidget(parent), _context(context), _inputs(std::move(inputs))
{
    LumoraThemeScope &theme = context.theme;
    // Refers to the stored member, because the inputs parameter has been moved from by now and
    // must not be read.
    const LumoraSession &session = _inputs.session;
    _live = session.isOpen();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _panel = new HistoryPanel(theme);
    _panel->setAccentBorder(_live);
    _panel->setClickable(true);
    // An empty std::function throws when called, so the callback is tested at the time of the
    // click. The details button below runs the same callback.
    _panel->onTap = [this] {
        if (_inputs.onOpen)
            _inputs.onOpen();
    };
    outer->addWidget(_panel);
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(14);

    // Header: platforms, date, range, duration, LIVE on a strip that scrolls
    // sideways rather than cut a text; Resume at the right.
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    _headerStrip = new HistoryHeaderStrip(theme);
    const auto emphasized = [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(700); };
    const auto plain = [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(500); };
    const QList<StreamPlatform> platforms = historySessionPlatforms(session);
    // Dividers go between parts and never first or last. An open session on two platforms gives
    // icon, icon, date, range, duration, LIVE with five dividers; a session without platforms
    // starts directly with the date.
    for (qsizetype i = 0; i < platforms.size(); ++i) {
        if (i > 0)
            _headerStrip->add(new HistoryHeaderDivider(theme));
        _headerStrip->add(newHistoryPlatformIcon(platforms.at(i), 20));
        ++_platformIcons;
    }
    if (!platforms.isEmpty())
        _headerStrip->add(new HistoryHeaderDivider(theme));
    _headerTexts = {formatHistoryDate(context.texts, session.startedAt()), formatHistoryRange(context.texts, session.startedAt(), session.endedAt()),
                    formatHistoryDuration(context.texts, session.startedAt(), session.endedAt(), context.text("ui.liveNow_6235bf"))};
    // The card opens the session: a button named by when it ran.
    _panel->setAccessibleName(_headerTexts.join(QStringLiteral(", ")));
    for (qsizetype i = 0; i < _headerTexts.size(); ++i) {
        if (i > 0)
            _headerStrip->add(new HistoryHeaderDivider(theme));
        // The date stands out in bold and the primary colour, while range and duration stay muted.
        auto *part = new LumoraText(theme, _headerTexts[i], i == 0 ? LumoraText::Style(emphasized) : LumoraText::Style(plain),
                                    i == 0 ? LumoraTextColor::primary : LumoraTextColor::muted);
        _headerTextViews.append(part);
        _headerStrip->add(part);
    }
    if (_live) {
        _headerStrip->add(new HistoryHeaderDivider(theme));
        auto *live = new LumoraChip(theme, context.text("ui.historyLiveBadge"), LumoraChipTone::accent);
        live->setLeading(new LumoraStatusDot(theme.accent()));
        _liveChip = live;
        _headerStrip->add(live);
    }
    _headerStrip->finish();
    header->addWidget(_headerStrip, 1);
    // Without canResume no button is made and resumeButton() returns null, so callers have to
    // check it. Both flags are read only here: a card already built does not follow a later change
    // of the resuming state.
    if (_inputs.canResume) {
        header->addSpacing(16);
        _resume = new LumoraButton(theme,
                                   context.text(_inputs.isResuming ? "ui.preparing_0b1d6c" : "ui.resumeSession_bcc407"),
                                   LumoraButtonVariant::primary, LumoraButtonSize::small);
        _resume->setLeadingIcon(QStringLiteral("assets/svg/history.svg"));
        _resume->setEnabled(!_inputs.isResuming);
        connect(_resume, &LumoraButton::clicked, this, [this] {
            if (_inputs.onResume)
                _inputs.onResume();
        });
        header->addWidget(_resume);
    }
    column->addLayout(header);

    const SessionEventStatistics &s = _inputs.statistics;
    // Six tiles fill whole rows at either column count, two rows of three or three rows of two.
    // The order given here is the order shown.
    _metrics = new HistoryMetricsGrid(
        theme, {{QStringLiteral("assets/svg/chat.svg"), context.text("ui.messages_f1702b"), s.messages},
                {QStringLiteral("assets/svg/users.svg"), context.text("ui.chatters_609a75"), s.uniqueChatters},
                {QStringLiteral("assets/svg/heart.svg"), context.text("ui.likes_e9f009"), s.likes},
                {QStringLiteral("assets/svg/user-add.svg"), context.text("ui.follows_168f49"), s.follows},
                {QStringLiteral("assets/svg/star.svg"), context.text("ui.subs_ce8813"), s.subscriptions},
                {QStringLiteral("assets/svg/gift.svg"), context.text("ui.gifts_3b2c3f"), s.gifts}});
    column->addWidget(_metrics);
    column->addWidget(new HistoryCardLine(theme));

    _footer = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, _footer);
    // Only exactly one stream takes the singular text; zero takes the plural.
    const qsizetype streams = session.platformStreams().size();
    const QString count = QString::number(streams);
    auto *attached = new LumoraChip(
        theme, context.text(streams == 1 ? "ui.countAttachedStream_52342d" : "ui.countAttachedStreams_640d6a",
                            {{QStringLiteral("count"), count}}));
    attached->setIcon(QStringLiteral("assets/svg/link.svg"));
    auto *total = new LumoraChip(theme, context.text("ui.historyTotalEvents",
                                                     {{QStringLiteral("count"), formatHistoryNumber(s.totalEvents)}}));
    total->setIcon(QStringLiteral("assets/svg/payment.svg"));
    wrap->addWidget(attached);
    wrap->addWidget(total);
    _footerChips = {attached, total};
    // The moderation chip appears only when there is something to count, so footerChips() holds
    // two entries or three, with moderation last.
    if (s.moderationActions > 0) {
        auto *moderation = new LumoraChip(
            theme,
            context.text("ui.historyModerationActions", {{QStringLiteral("count"), formatHistoryNumber(s.moderationActions)}}),
            LumoraChipTone::warning);
        moderation->setIcon(QStringLiteral("assets/svg/shield.svg"));
        wrap->addWidget(moderation);
        _footerChips.append(moderation);
    }
    _open = new LumoraButton(theme, context.text("ui.openDetails_5c866a"), LumoraButtonVariant::secondary,
                             LumoraButtonSize::small);
    _open->setTrailingIcon(QStringLiteral("assets/svg/chevron.svg"), -90);
    connect(_open, &LumoraButton::clicked, this, [this] {
        if (_inputs.onOpen)
            _inputs.onOpen();
    });
    _footerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    _footerRow->setSpacing(16);
    // The chips take the spare width, which keeps the button at the right edge of the row.
    _footerRow->addWidget(_footer, 1);
    _footerRow->addWidget(_open, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(_footerRow);
}

void HistorySessionCard::resizeEvent(QResizeEvent *event)
{
    // Narrow cards put the button under the chips.
    const int content = event->size().width() - 36;
    const bool wide = content >= cardFooterWideWidth;
    _footerRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _footerRow->setSpacing(wide ? 16 : 12);
    QWidget::resizeEvent(event);
}

#include "moc_history_session_card.cpp"
