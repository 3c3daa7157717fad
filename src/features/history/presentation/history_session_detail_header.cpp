/*
 * Builds the head of the detail page as one panel row: Back, a tile, the session's identity and
 * the three actions. The constructor lays out the fixed parts once and leaves an empty slot, which
 * setSession fills with a newly built identity on each call. setActivity changes only the labels
 * and enabled state of Merge and Delete, so progress can be shown without rebuilding the identity.
 * Clicks go out through the callbacks in Actions; the widget itself changes no session.
 */
#include "features/history/presentation/history_session_detail_header.h"

#include "core/sessions/domain/lumora_session.h"
#include "features/history/presentation/history_format.h"
#include "features/history/presentation/history_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Who the session is: the caption, its start date, and a wrap of its
// platforms, time range, duration and, while open, "LIVE".
class HistorySessionIdentity final : public QWidget {
public:
    // Reads the session while building and keeps no reference to it, so the texts are a snapshot.
    // A changed session needs a new widget, which is what setSession makes.
    HistorySessionIdentity(const HistoryDialogContext &context, const LumoraSession &session)
    {
        LumoraThemeScope &theme = context.theme;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new LumoraText(theme, context.text("ui.sessionDETAILS_14c924"),
                                         [](const LumoraTextTheme &t) {
                                             LumoraTextStyle style = t.labelSmall.withWeight(700);
                                             style.letterSpacing = 1.1;
                                             return style;
                                         },
                                         LumoraTextColor::accent));
        column->addSpacing(8);
        column->addWidget(new LumoraText(theme, formatHistoryDate(context.texts, session.startedAt()),
                                         [](const LumoraTextTheme &t) {
                                             LumoraTextStyle style = t.headlineSmall.withWeight(800);
                                             style.letterSpacing = -0.35;
                                             return style;
                                         },
                                         LumoraTextColor::primary));
        column->addSpacing(12);
        auto *facts = new QWidget;
        auto *wrap = new LumoraWrapLayout(Qt::AlignLeft | Qt::AlignVCenter, 8, 8, facts);
        const QList<StreamPlatform> platforms = historySessionPlatforms(session);
        // A session without platform streams gets no icon box at all, and the wrap then starts
        // with the time range. Otherwise the icons share one box, so the wrap moves them as a
        // single item.
        if (!platforms.isEmpty()) {
            auto *icons = new QWidget;
            auto *iconRow = new QHBoxLayout(icons);
            iconRow->setContentsMargins(0, 0, 0, 0);
            iconRow->setSpacing(6);
            for (StreamPlatform platform : platforms)
                iconRow->addWidget(newHistoryPlatformIcon(platform, 20));
            wrap->addWidget(icons);
        }
        const auto muted = [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(500); };
        wrap->addWidget(new LumoraText(theme, formatHistoryRange(context.texts, session.startedAt(), session.endedAt()), muted,
                                       LumoraTextColor::muted));
        // The middle dot is part of the duration's own text rather than a separate label, so the
        // two stay together when the facts break onto another line.
        wrap->addWidget(new LumoraText(theme,
                                       QStringLiteral("\u00B7 ") +
                                           formatHistoryDuration(context.texts, session.startedAt(), session.endedAt(),
                                                                 context.text("ui.liveNow_6235bf")),
                                       muted, LumoraTextColor::muted));
        // Decided once, when the identity is built: the chip of a session that ends later stays
        // until setSession is called again.
        if (session.isOpen()) {
            auto *live = new LumoraChip(theme, context.text("ui.historyLiveBadge"), LumoraChipTone::accent);
            live->setLeading(new LumoraStatusDot(theme.accent()));
            wrap->addWidget(live);
        }
        column->addWidget(facts);
    }
};

} // namespace

// Keeps a reference to the context, which must outlive the header because setSession and
// setActivity read their texts from it later. The identity slot stays empty until the first
// setSession, and Merge and Delete follow the session's state only once setActivity has been
// called.
HistorySessionDetailHeader::HistorySessionDetailHeader(const HistoryDialogContext &context, Actions actions,
                                                       QWidget *parent)
    : QWidget(parent), _context(context), _actions(std::move(actions))
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _panel = new HistoryPanel(theme);
    outer->addWidget(_panel);

    auto *row = new QHBoxLayout(_panel);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(16);
    _back = new LumoraButton(theme, context.text("ui.back_b52b36"), LumoraButtonVariant::ghost, LumoraButtonSize::medium);
    _back->setLeadingIcon(QStringLiteral("assets/svg/arrow.svg"), 180);
    row->addWidget(_back, 0, Qt::AlignTop);
    row->addWidget(new LumoraIconTile(theme, QStringLiteral("assets/svg/history.svg"), 48, 24), 0, Qt::AlignTop);
    // The stretch of 1 gives this box the spare width of the row, since its neighbours have 0. The
    // box stays put while its content is replaced, so a new identity lands between the tile and
    // the actions.
    auto *identityBox = new QWidget;
    _identitySlot = new QVBoxLayout(identityBox);
    _identitySlot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(identityBox, 1);

    auto *actionsBox = new QWidget;
    auto *actionsRow = new LumoraWrapLayout(Qt::AlignRight, 8, 8, actionsBox);
    _timestamps = new LumoraButton(theme, context.text("ui.timestamps_c04ed1"), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::medium);
    _timestamps->setLeadingIcon(QStringLiteral("assets/svg/bookmark.svg"));
    _merge = new LumoraButton(theme, context.text("ui.mergeSession_285ccd"), LumoraButtonVariant::ghost,
                              LumoraButtonSize::medium);
    _merge->setLeadingIcon(QStringLiteral("assets/svg/merge.svg"));
    _delete = new LumoraButton(theme, context.text("ui.historyDeleteSessionConfirm"), LumoraButtonVariant::danger,
                               LumoraButtonSize::medium);
    _delete->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
    actionsRow->addWidget(_timestamps);
    actionsRow->addWidget(_merge);
    actionsRow->addWidget(_delete);
    row->addWidget(actionsBox, 0, Qt::AlignTop);

    // Callbacks may be left unset: calling an empty std::function would throw, so its button then
    // does nothing.
    const auto forward = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    connect(_back, &LumoraButton::clicked, this, [this, forward] { forward(_actions.onBack); });
    connect(_timestamps, &LumoraButton::clicked, this, [this, forward] { forward(_actions.onOpenTimestamps); });
    connect(_merge, &LumoraButton::clicked, this, [this, forward] { forward(_actions.onMerge); });
    connect(_delete, &LumoraButton::clicked, this, [this, forward] { forward(_actions.onDelete); });
}

void HistorySessionDetailHeader::setSession(const LumoraSession &session)
{
    // The old identity is deleted only once control is back in the event loop, and leaves the
    // layout then. The pointer is overwritten just below, so a later call never schedules the same
    // widget twice. On the first call there is nothing to remove.
    if (_identity)
        _identity->deleteLater();
    _identity = new HistorySessionIdentity(_context, session);
    _identitySlot->addWidget(_identity);
    // Must be set along with the identity: the border is also what showsLive reads.
    _panel->setAccentBorder(session.isOpen());
}

// Both buttons are blocked by either activity, so a merge and a deletion cannot be started over
// each other from here. With ended true and isMerging true, acting is true: Merge shows its busy
// label, Delete keeps its plain one, and both are disabled. With ended false both are disabled
// whatever the other flags say.
void HistorySessionDetailHeader::setActivity(bool ended, bool isMerging, bool isDeleting)
{
    const bool acting = isMerging || isDeleting;
    _merge->setLabel(_context.text(isMerging ? "ui.merging_d80c1e" : "ui.mergeSession_285ccd"));
    _delete->setLabel(_context.text(isDeleting ? "ui.historyDeletingSession" : "ui.historyDeleteSessionConfirm"));
    _merge->setEnabled(ended && !acting);
    _delete->setEnabled(ended && !acting);
}

// The panel's border is the only record this class keeps of whether the session last set was open.
bool HistorySessionDetailHeader::showsLive() const { return _panel->hasAccentBorder(); }

#include "moc_history_session_detail_header.cpp"
