/*
 * Lists the speech providers: two built-in rows and, once added, a Gemini row that expands to its
 * connection form and a remove button. Adding and removing are coroutines that wait for a dialog's
 * answer and then call the speech port. Added, expanded and key states are read from the port on
 * each build, and its change signal triggers the next one. The connection form is kept between
 * builds while the row stays expanded and thrown away when it collapses or Gemini is removed.
 */
#include "features/settings/presentation/cards/tts_providers_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"
#include "features/settings/presentation/cards/tts_provider_row.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <memory>

TtsProvidersPanel::TtsProvidersPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsProvidersPanel::rebuild);
    rebuild();
}

QCoro::Task<void> TtsProvidersPanel::chooseProvider()
{
    // Nothing is left to choose once Gemini has been added, so no dialog opens.
    if (!_speech || _speech->geminiProviderAdded())
        co_return;
    // The panel or the port can be destroyed while the dialog is open, so both are held by guarded
    // pointers and checked after the wait. The context is bound to the object that _context refers
    // to, not to the panel itself.
    const QPointer<TtsProvidersPanel> self(this);
    QPointer<SettingsSpeechPort> speech = _speech;
    const SettingsViewContext &context = _context;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    // The row inside the dialog closes it with yes; it may be built first.
    const auto shown = std::make_shared<QPointer<LumoraDialogRoute>>();
    // A tap on the row closes the dialog with true, the same answer as the add button gives.
    auto *gemini = new TtsProviderRow(context.theme, {.title = QStringLiteral("Google Gemini"),
                                                      .description = text("ui.yourAPIKeyChatTTSAndAI_468a43"),
                                                      .onTap = [shown] {
                                                          if (*shown)
                                                              (*shown)->close(true);
                                                      }});
    gemini->setObjectName(QStringLiteral("gemini"));
    auto *cancel = new LumoraButton(context.theme, text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *add = new LumoraButton(context.theme, text("ui.addGemini_08cf7b"), LumoraButtonVariant::primary);
    add->setObjectName(QStringLiteral("confirm"));
    add->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    LumoraDialogOptions options;
    options.title = text("ui.addVoiceProvider_f47551");
    options.subtitle = text("ui.availableIntegrations_6fdb25");
    options.icon = QStringLiteral("assets/svg/add.svg");
    options.content = gemini;
    options.actions = new LumoraDialogActions({cancel, add});
    options.maxWidth = 560;
    options.contentPadding = QMarginsF(16, 16, 16, 16);
    // The options are moved into the dialog and must not be used after this call.
    QPointer<LumoraDialogRoute> route = LumoraDialogShell::show(this, context.theme, std::move(options));
    *shown = route;
    // The route is the connection's context, so the connection ends with the dialog.
    connect(cancel, &LumoraButton::clicked, route, [route] {
        if (route)
            route->close(false);
    });
    connect(add, &LumoraButton::clicked, route, [route] {
        if (route)
            route->close(true);
    });
    const std::optional<QVariant> answer = co_await route->finished();
    // Only an explicit true adds the provider. False from the cancel button and a dialog that ends
    // without an answer both leave things as they are.
    if (!self || !speech || !answer || !answer->toBool())
        co_return;
    // The row appears through the port's change signal and the rebuild it causes; nothing is drawn
    // here.
    speech->addGeminiProvider();
}

QCoro::Task<void> TtsProvidersPanel::removeGemini()
{
    // Taken before the question is asked, as panel and port may both be gone when the user
    // answers.
    const QPointer<TtsProvidersPanel> self(this);
    QPointer<SettingsSpeechPort> speech = _speech;
    const SettingsViewContext &context = _context;
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.cancelLabel = context.text(QStringLiteral("ui.cancel_77dfd2"));
    // Named first: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<bool> asking = LumoraConfirmationDialog::show(
        this, context.theme, context.text(QStringLiteral("ui.remove_e96390")), QStringLiteral("assets/svg/trash.svg"),
        context.text(QStringLiteral("ui.areYouSureYouWantToRemove_93e609")),
        context.text(QStringLiteral("ui.removeGoogleGemini_4f6219")), options);
    // The task is a named variable, so it has to be moved into the wait.
    const bool confirmed = co_await std::move(asking);
    if (!self || !speech || !confirmed)
        co_return;
    // Awaited, so that this task finishes only when the removal has. The panel is not used after
    // this point and may disappear meanwhile.
    co_await speech->removeGeminiProvider();
}

QWidget *TtsProvidersPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    const QPointer<TtsProvidersPanel> self(this);
    // Both states are read once at the top, so the button, the texts and the badge of one build
    // agree with each other.
    const bool added = speech->geminiProviderAdded();
    const bool hasKey = speech->hasGeminiApiKey();

    _add = new LumoraButton(context.theme, text("ui.addProvider_519221"), LumoraButtonVariant::secondary,
                            LumoraButtonSize::small);
    _add->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    // Only one provider can be added, so the button is off once it is there; chooseProvider()
    // checks the same state again.
    _add->setEnabled(!added);
    connect(_add, &LumoraButton::clicked, this, [self] {
        // The coroutine goes on waiting for the dialog after its task handle is dropped here.
        if (self)
            QCoro::Task<void> detached = self->chooseProvider();
    });

    // Starting from an empty list keeps the positions fixed: 0 and 1 are the built-in rows, and 2
    // is Gemini when it is added.
    _rows.clear();
    // The built-in rows get no action, so they have no chevron and cannot be expanded.
    _rows << new TtsProviderRow(context.theme, {.title = ttsProviderLabel(context, QStringLiteral("windows")),
                                                .description = text("ui.windowsTtsProviderDescription"),
                                                .badgeLabel = text("ui.builtIn_20f409")});
    _rows << new TtsProviderRow(context.theme, {.title = text("ui.lumoraStandard_9ee5c6"),
                                                .description = text("ui.availableWithoutAnAPIKey_af4226"),
                                                .badgeLabel = text("ui.builtIn_20f409")});
    auto *body = new SettingsColumn;
    body->add(_rows[0]);
    body->add(_rows[1], 8);

    // Each of these is made in one case only, the hint without Gemini and the remove button in an
    // expanded row. Clearing them first keeps them from pointing at widgets of an earlier build.
    _hint = nullptr;
    _remove = nullptr;
    if (added) {
        const bool expanded = speech->geminiProviderExpanded();
        QWidget *child = nullptr;
        if (expanded) {
            // Made on the first expanded build and reused afterwards, so that a change signal does
            // not wipe a key that is being typed.
            if (!_connection)
                _connection = new GeminiTtsConnectionPanel(context, *speech);
            _remove = new LumoraButton(context.theme, text("ui.removeProvider_d90c83"), LumoraButtonVariant::danger,
                                       LumoraButtonSize::small);
            _remove->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
            connect(_remove, &LumoraButton::clicked, this, [self] {
                if (self)
                    QCoro::Task<void> detached = self->removeGemini();
            });
            auto *inside = new SettingsColumn;
            inside->add(_connection);
            inside->add(_remove, 16, Qt::AlignLeft);
            child = inside;
        } else if (_connection) {
            // Collapsing discards the open form, the typed key and the error.
            _connection->discardForm();
            // Deleted later rather than at once, since this build may have been started from
            // within the form; hidden so that it does not show until then.
            _connection->hide();
            _connection->deleteLater();
            _connection = nullptr;
        }
        _rows << new TtsProviderRow(
            context.theme,
            {.title = QStringLiteral("Google Gemini"),
             .description = hasKey ? text("ui.apiKeySavedSecurelySharedByChat_5195c1")
                                   : text("ui.addAnAPIKeyToEnableVoices_849a3c"),
             .expanded = expanded,
             .onTap =
                 [speech, expanded] {
                     // The lambda holds the state this row was drawn with and asks for the
                     // opposite: a row drawn expanded sends false. The rebuild that follows makes
                     // a new row with a new lambda.
                     if (speech)
                         speech->setGeminiProviderExpanded(!expanded);
                 },
             .child = child,
             .badgeLabel = hasKey ? text("ui.connected_c2f9b7") : text("ui.setupNeeded_1a8112"),
             .badgeTone = hasKey ? LumoraChipTone::success : LumoraChipTone::warning});
        body->add(_rows[2], 8);
    } else {
        // Gemini can be removed while its row is expanded, so an open form is discarded here too
        // and does not come back if Gemini is added again.
        if (_connection) {
            _connection->discardForm();
            _connection->hide();
            _connection->deleteLater();
            _connection = nullptr;
        }
        _hint = new LumoraText(
            context.theme, text("ui.useAddProviderToConnectGoogleGemini_5e0f10"),
            [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
        _hint->setWrap(true);
        body->add(_hint, 8);
    }

    // The add button sits in the panel's trailing slot, outside the body, so it is there whether
    // or not Gemini is listed.
    _panel = new SettingsPanel(context.theme, {.title = text("ui.providers_87b7c0"),
                                               .description = text("ui.manageConnectionsOnceChooseAVoiceProvider_deffd1"),
                                               .trailing = _add,
                                               .body = body});
    return _panel;
}

#include "moc_tts_providers_panel.cpp"
