/*
 * Lets the user switch the recording of YouTube client events on or off, export the log to a file
 * and clear it. The three actions share one pattern: leave if _busy is set, set it, do the work,
 * store a message key in _status, and clear _busy again. refresh() draws everything from _busy,
 * _status and the diagnostics object, so an action changes that state and never edits the widgets.
 * Only the export really waits, for the save dialog, and the card may be destroyed in that time.
 */
#include "features/settings/presentation/cards/youtube_temporary_diagnostics_card.h"

#include "core/common/checked_file_save.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QVBoxLayout>

namespace {

// Writes the text as UTF-8, flushed to disk, in place of any file there.
void writeDiagnosticsExport(const QString &path, const QString &text)
{
    saveFileChecked(path, text.toUtf8());
}

} // namespace

YouTubeTemporaryDiagnosticsCard::YouTubeTemporaryDiagnosticsCard(const SettingsViewContext &context,
                                                                 YouTubeTemporaryDiagnostics &diagnostics,
                                                                 QWidget *parent)
    : QWidget(parent), _context(context), _diagnostics(&diagnostics), _body(new QWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsPanel(
        context.theme,
        {.title = context.text(QStringLiteral("ui.youtubeDiagnosticsTemporary_4c1e7a")),
         .description = context.text(QStringLiteral("ui.optInClientRequestStatusLogFor_8b20d4")),
         .body = _body}));
    // refresh() casts this layout and fills it, so it must exist before the first changed signal
    // can arrive.
    new QVBoxLayout(_body);
    _body->layout()->setContentsMargins(0, 0, 0, 0);
    // Connected before initialize(), so a change signalled during it is not missed. The refresh()
    // after it draws the card even when no signal came.
    connect(&diagnostics, &YouTubeTemporaryDiagnostics::changed, this, &YouTubeTemporaryDiagnosticsCard::refresh);
    diagnostics.initialize();
    refresh();
}

// Empties the body and builds its controls again, so their enabled state and the status line
// cannot drift from the members.
void YouTubeTemporaryDiagnosticsCard::refresh()
{
    auto *column = static_cast<QVBoxLayout *>(_body->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // This can run inside the click of a button being replaced, so the widget must outlive
            // the call and is deleted later from the event loop. Hiding it keeps it from being
            // seen over the new controls until then.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which has to be deleted here; deleting it does not
        // delete the widget it held.
        delete item;
    }
    const bool enabled = _diagnostics && _diagnostics->isEnabled();
    // The toggle shows what the diagnostics object reports, not what was clicked, so after a
    // failed change it falls back to the real state.
    _record = new SettingsToggleRow(
        _context.theme, _context.text(QStringLiteral("ui.recordYouTubeClientEvents_5e9a13")),
        _context.text(QStringLiteral("ui.keptLocallyUntilClearedANewApp_d7c402")), enabled,
        [self = QPointer<YouTubeTemporaryDiagnosticsCard>(this)](bool value) {
            if (self)
                QCoro::Task<void> detached = self->setRecording(value);
        },
        !_busy);
    column->addWidget(_record);
    column->addSpacing(12);
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 12, 12, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    _export = new LumoraButton(_context.theme, _context.text(QStringLiteral("ui.exportClientLog_31f6b8")), LumoraButtonVariant::secondary,
                               LumoraButtonSize::small);
    _export->setLeadingIcon(QStringLiteral("assets/svg/download.svg"));
    _export->setEnabled(!_busy);
    connect(_export, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = exportLog(); });
    _clear = new LumoraButton(_context.theme, _context.text(QStringLiteral("ui.clearLog_a9d55c")), LumoraButtonVariant::ghost,
                              LumoraButtonSize::small);
    _clear->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
    _clear->setEnabled(!_busy);
    connect(_clear, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = clearLog(); });
    wrap->addWidget(_export);
    wrap->addWidget(_clear);
    column->addWidget(buttons);
    _statusText = nullptr;
    if (_status) {
        column->addSpacing(8);
        _statusText = new LumoraText(
            _context.theme, _context.text(*_status), [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::primary);
        _statusText->setWrap(true);
        column->addWidget(_statusText);
    }
}

// _status holds a text key, which is looked up on each call, so the words come from the context as
// it is now.
std::optional<QString> YouTubeTemporaryDiagnosticsCard::status() const
{
    if (!_status)
        return std::nullopt;
    return _context.text(*_status);
}

// The redraw is what turns the controls off and on, since each is built with the current value of
// _busy.
void YouTubeTemporaryDiagnosticsCard::setBusy(bool busy)
{
    _busy = busy;
    refresh();
}

QCoro::Task<void> YouTubeTemporaryDiagnosticsCard::setRecording(bool enabled)
{
    if (_busy)
        co_return;
    const QPointer<YouTubeTemporaryDiagnosticsCard> self(this);
    setBusy(true);
    try {
        // Throwing here sends a missing diagnostics object down the same path as a failed change,
        // so the user gets one message for both.
        if (!_diagnostics)
            throw std::runtime_error("no diagnostics");
        _diagnostics->setEnabled(enabled);
        _status = enabled ? QStringLiteral("ui.recordingClientDiagnosticsOnThisComputer_6e07d1")
                          : QStringLiteral("ui.clientDiagnosticsStoppedExistingLogIs_f2b934");
    } catch (...) {
        _status = QStringLiteral("ui.couldNotChangeDiagnosticsSettings_0a8e61");
    }
    // Comes after _status is set, because this redraw is the one that shows the message.
    setBusy(false);
    co_return;
}

// Has no point where it waits, so it is finished when the click handler returns.
QCoro::Task<void> YouTubeTemporaryDiagnosticsCard::clearLog()
{
    if (_busy)
        co_return;
    setBusy(true);
    try {
        if (!_diagnostics)
            throw std::runtime_error("no diagnostics");
        _diagnostics->clear();
        _status = QStringLiteral("ui.localDiagnosticLogsCleared_93c7fe");
    } catch (...) {
        _status = QStringLiteral("ui.couldNotClearDiagnosticLogs_4d18b2");
    }
    setBusy(false);
    co_return;
}

QCoro::Task<void> YouTubeTemporaryDiagnosticsCard::exportLog()
{
    if (_busy)
        co_return;
    const QPointer<YouTubeTemporaryDiagnosticsCard> self(this);
    // Refers to the context itself and not to the card's member, so it does not depend on the card
    // still being there after the wait.
    const SettingsViewContext &context = _context;
    setBusy(true);
    std::optional<QString> outcome;
    try {
        // The text is taken before the dialog opens, so events recorded while the user picks a
        // file are not in the export. A missing diagnostics object gives an empty text and the
        // same message as an empty log.
        const QString text = _diagnostics ? _diagnostics->exportText() : QString();
        if (text.isEmpty()) {
            outcome = QStringLiteral("ui.noRecordedClientEventsYet_c6a349");
        } else {
            if (!context.pickSaveFile)
                throw std::runtime_error("no save dialog");
            const std::optional<QString> path =
                co_await context.pickSaveFile(this, QString::fromLatin1(exportFileName));
            // A cancelled dialog leaves outcome empty, so the message of the last action stays.
            // The write uses only locals and goes ahead even if the card was closed meanwhile.
            if (path && !path->isEmpty()) {
                writeDiagnosticsExport(*path, text);
                outcome = QStringLiteral("ui.clientDiagnosticsExported_18f0d7");
            }
        }
    } catch (...) {
        outcome = QStringLiteral("ui.couldNotExportDiagnosticFile_e5b6a0");
    }
    // Members may be touched only after this check, as the card can be gone once the dialog
    // returns.
    if (!self)
        co_return;
    if (outcome)
        _status = outcome;
    setBusy(false);
}

#include "moc_youtube_temporary_diagnostics_card.cpp"
