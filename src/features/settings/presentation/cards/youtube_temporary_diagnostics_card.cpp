#include "features/settings/presentation/cards/youtube_temporary_diagnostics_card.h"

#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Writes the text as UTF-8, flushed to disk, in place of any file there.
void writeDiagnosticsExport(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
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
        {.title = QStringLiteral("YouTube diagnostics (temporary)"),
         .description = QStringLiteral(
             "Opt-in client request/status log for investigating YouTube quota usage. No chat text, account names or "
             "access tokens are stored. The server records its own upstream requests separately."),
         .body = _body}));
    new QVBoxLayout(_body);
    _body->layout()->setContentsMargins(0, 0, 0, 0);
    connect(&diagnostics, &YouTubeTemporaryDiagnostics::changed, this, &YouTubeTemporaryDiagnosticsCard::refresh);
    diagnostics.initialize();
    refresh();
}

void YouTubeTemporaryDiagnosticsCard::refresh()
{
    auto *column = static_cast<QVBoxLayout *>(_body->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const bool enabled = _diagnostics && _diagnostics->isEnabled();
    _record = new SettingsToggleRow(
        _context.theme, QStringLiteral("Record YouTube client events"),
        QStringLiteral("Kept locally until cleared. A new app run retains this setting."), enabled,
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
    _export = new LumoraButton(_context.theme, QStringLiteral("Export client log"), LumoraButtonVariant::secondary,
                               LumoraButtonSize::small);
    _export->setLeadingIcon(QStringLiteral("assets/svg/download.svg"));
    _export->setEnabled(!_busy);
    connect(_export, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = exportLog(); });
    _clear = new LumoraButton(_context.theme, QStringLiteral("Clear log"), LumoraButtonVariant::ghost,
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
            _context.theme, *_status, [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::primary);
        _statusText->setWrap(true);
        column->addWidget(_statusText);
    }
}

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
        if (!_diagnostics)
            throw std::runtime_error("no diagnostics");
        _diagnostics->setEnabled(enabled);
        _status = enabled ? QStringLiteral("Recording client diagnostics on this computer.")
                          : QStringLiteral("Client diagnostics stopped. Existing log is retained.");
    } catch (...) {
        _status = QStringLiteral("Could not change diagnostics settings.");
    }
    setBusy(false);
    co_return;
}

QCoro::Task<void> YouTubeTemporaryDiagnosticsCard::clearLog()
{
    if (_busy)
        co_return;
    setBusy(true);
    try {
        if (!_diagnostics)
            throw std::runtime_error("no diagnostics");
        _diagnostics->clear();
        _status = QStringLiteral("Local diagnostic logs cleared.");
    } catch (...) {
        _status = QStringLiteral("Could not clear diagnostic logs.");
    }
    setBusy(false);
    co_return;
}

QCoro::Task<void> YouTubeTemporaryDiagnosticsCard::exportLog()
{
    if (_busy)
        co_return;
    const QPointer<YouTubeTemporaryDiagnosticsCard> self(this);
    const SettingsViewContext &context = _context;
    setBusy(true);
    std::optional<QString> outcome;
    try {
        const QString text = _diagnostics ? _diagnostics->exportText() : QString();
        if (text.isEmpty()) {
            outcome = QStringLiteral("No recorded client events yet.");
        } else {
            if (!context.pickSaveFile)
                throw std::runtime_error("no save dialog");
            const std::optional<QString> path =
                co_await context.pickSaveFile(this, QString::fromLatin1(exportFileName));
            if (path && !path->isEmpty()) {
                writeDiagnosticsExport(*path, text);
                outcome = QStringLiteral("Client diagnostics exported.");
            }
        }
    } catch (...) {
        outcome = QStringLiteral("Could not export diagnostic file.");
    }
    if (!self)
        co_return;
    if (outcome)
        _status = outcome;
    setBusy(false);
}

#include "moc_youtube_temporary_diagnostics_card.cpp"
