/*
 * Summarises the playground's session state in three lines beside a status dot. The constructor
 * creates the controls with empty texts, and refresh pulls all values from the controller it is
 * given. The card neither keeps the controller nor subscribes to it, so its owner must call
 * refresh once after construction and again after every change that should be visible.
 */
#include "features/debug/presentation/widgets/stream_session_card.h"

#include "features/debug/application/stream_playground_controller.h"
#include "features/debug/presentation/stream_playground_view_context.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Keeps a reference to the context for later refreshes, so the context must outlive the card.
StreamSessionCard::StreamSessionCard(const StreamPlaygroundViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme);
    card->setPadding(QMarginsF(16, 16, 16, 16));
    outer->addWidget(card);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    _dot = new LumoraStatusDot(theme.palette().textMuted, inside);
    _dot->setFixedSize(8, 8);
    header->addWidget(_dot);
    _title = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.titleSmall; },
                            LumoraTextColor::primary, inside);
    header->addWidget(_title, 1);
    column->addLayout(header);
    // Selectable, unlike the other two lines, so that a session id can be copied from it.
    _session = new DebugSelectableText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                       LumoraTextColor::primary, inside);
    column->addWidget(_session);
    _counts = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                             LumoraTextColor::muted, inside);
    // The counts form one translated sentence whose length varies with language and numbers, so it
    // may break over several lines.
    _counts->setWrap(true);
    column->addWidget(_counts);
    card->setContent(inside);
}

void StreamSessionCard::refresh(const StreamPlaygroundController &controller)
{
    // This one flag drives the dot, the title and the session line, so the three agree within a
    // refresh.
    const bool active = controller.activeSession().has_value();
    _dot->setColor(active ? _context.theme.accent() : _context.theme.palette().textMuted);
    _title->setText(_context.text(active ? "ui.sessionActive_87a546" : "ui.noActiveLumoraSession_4c0b18"));
    // The optional is dereferenced only in the active branch; without a session the line carries a
    // hint on how to get one.
    _session->setText(active ? controller.activeSession()->sessionId()
                             : _context.text("ui.connectAnyPlatformToCreateOneAutomatically_5f996b"));
    // The three numbers go into named placeholders of one phrase, so a translation can reorder
    // them. They are shown whether or not a session is active, and zero is printed as 0.
    _counts->setText(_context.translator.text(
        QStringLiteral("ui.persistedSessionsLoadedEventsOverrides_ac2bd9"),
        {{QStringLiteral("sessions"), QString::number(controller.sessions().size())},
         {QStringLiteral("events"), QString::number(controller.events().size())},
         {QStringLiteral("overrides"), QString::number(controller.storedOverrideCount())}}));
}

QString StreamSessionCard::title() const { return _title->text(); }
QString StreamSessionCard::sessionLine() const { return _session->text(); }
QString StreamSessionCard::countsLine() const { return _counts->text(); }

#include "moc_stream_session_card.cpp"
