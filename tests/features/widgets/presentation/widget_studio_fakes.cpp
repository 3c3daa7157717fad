/*
 * Provides in-memory doubles for the widget studio's preview session, facade, web view and
 * dialogs, which tests steer through plain fields and inspect through logs. The facade's
 * asynchronous operations first pass through enter(), which logs a key, waits if that key is held
 * and throws if it is marked as failing; only then do they touch the instance, theme or media
 * lists. Edits to instances end in changed() so that listeners can read the new state.
 * createPreviewSession() keeps its latest session in lastPreview. Web views write to a shared
 * script object that also sets their failures, so the record does not depend on a view staying
 * alive.
 */
#include "widget_studio_fakes.h"

#include "features/widgets/data/imported_widget_theme_catalog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "features/widgets/domain/widget_settings.h"

#include <QWidget>

FakePreviewSession::FakePreviewSession(State initial, std::optional<QString> page)
    : _state(initial), _page(std::move(page))
{
    fixtureList = {{UnifiedEventType::chatMessage, QStringLiteral("widgets.preview.events.message"), QStringLiteral("message")},
                   {UnifiedEventType::gift, QStringLiteral("widgets.preview.events.gift"), QStringLiteral("gift")}};
}

// Emits changed() even when the state is the same as before, and adds nothing to calls, so a test
// can push a state without disturbing the recorded sequence.
void FakePreviewSession::setState(State state)
{
    _state = state;
    Q_EMIT changed();
}

void FakePreviewSession::updateDraftSettings(const WidgetSettingsPtr &settings)
{
    calls << QStringLiteral("draftSettings");
    draftSettings = settings;
}

void FakePreviewSession::updateDraftTheme(const WidgetThemeConfig &theme)
{
    calls << QStringLiteral("draftTheme");
    draftTheme = theme;
}

void FakePreviewSession::rendererReady()
{
    calls << QStringLiteral("ready");
    // The state becomes ready before the welcome message goes out, so a directly connected slot
    // that handles the message already sees a ready session. changed() follows last.
    _state = State::ready;
    Q_EMIT message(Json{{"type", "welcome"}, {"protocolVersion", 1}, {"mode", "preview"},
                        {"theme", Json{{"themeId", "lumora.default"}, {"customCss", ""}}}});
    Q_EMIT changed();
}

void FakePreviewSession::rendererRecovering()
{
    calls << QStringLiteral("recovering");
    // unsupported and disposed survive a recovery attempt; other states fall back to loading until
    // rendererReady() runs again. changed() is emitted in both cases.
    if (_state != State::unsupported && _state != State::disposed)
        _state = State::loading;
    Q_EMIT changed();
}

void FakePreviewSession::rendererMessageFailed(const std::optional<QString> &reason)
{
    // A missing reason is logged as a bare "failed:", the same entry an empty reason gives. The
    // state stays as it was.
    calls << QStringLiteral("failed:") + reason.value_or(QString());
}

void FakePreviewSession::rendererCannotLoad(const QString &reason)
{
    calls << QStringLiteral("cannotLoad:") + reason;
    // The reason must be stored before setState(), because that call emits changed() and a
    // listener may read the reason at once.
    _failureReason = reason;
    setState(State::error);
}

void FakePreviewSession::sendFixture(UnifiedEventType eventType)
{
    calls << QStringLiteral("fixture:") + toName(eventType);
}

void FakePreviewSession::sendAlertFixture(AlertEventKind kind)
{
    calls << QStringLiteral("alert:") + toName(kind);
    // The request is logged in any state, but the alert message is sent only when the session is
    // ready.
    if (_state == State::ready)
        Q_EMIT message(Json{{"type", "alertShow"}, {"protocolVersion", 1},
                            {"alert", Json{{"alertId", "preview-1"}, {"text", "Lumora Tester sent a Rose"}}}});
}

QCoro::Task<void> FakePreviewSession::loadTestData()
{
    calls << QStringLiteral("loadTestData");
    // Only the flag changes here; no signal tells listeners. The coroutine has nothing to wait
    // for, so the flag is already set when the call returns.
    _testData = true;
    co_return;
}

void FakePreviewSession::useLiveData()
{
    calls << QStringLiteral("useLiveData");
    _testData = false;
}

void FakePreviewSession::reset() { calls << QStringLiteral("reset"); }

void FakePreviewSession::reload()
{
    calls << QStringLiteral("reload");
    // Puts the session back into loading with no failure reason and a higher generation number. It
    // stays in loading until rendererReady() or another state change; reload does not complete by
    // itself.
    _state = State::loading;
    _failureReason.reset();
    ++_reloadGeneration;
    Q_EMIT changed();
}

QCoro::Task<void> FakePreviewSession::close()
{
    calls << QStringLiteral("close");
    _state = State::disposed;
    Q_EMIT changed();
    co_return;
}

FakeWidgetStudioFacade::FakeWidgetStudioFacade() = default;

WidgetInstance FakeWidgetStudioFacade::add(const QString &id, const QString &type, const QString &name,
                                           WidgetSettingsPtr settings, std::optional<QString> loadError)
{
    const auto definition = registry.tryResolve(type);
    // Null settings are filled in from the registry's definition of the type. A type the registry
    // does not know gets opaque settings around an empty JSON object, so tests can also hold
    // instances of unknown types.
    if (!settings)
        settings = definition ? definition->defaultSettings()
                              : std::make_shared<const OpaqueWidgetSettings>(Json::object());
    // The list size is added as microseconds, so instances added one after another get rising,
    // repeatable times without a real clock: with two already present, the third ends in 002. The
    // same value serves for both time arguments.
    const UtcTime at = UtcTime::fromMicros(1'700'000'000'000'000 + _instances.size());
    WidgetInstance instance(id, type, name.isEmpty() ? id : name, settings, 1, WidgetThemeConfig(), at, at,
                            std::move(loadError));
    _instances.append(instance);
    Q_EMIT changed();
    return instance;
}

// For tests that change an instance behind the studio's back: no log entry, no gate. An unknown id
// changes nothing, though changed() is still emitted.
void FakeWidgetStudioFacade::replace(const WidgetInstance &instance)
{
    store(instance);
    Q_EMIT changed();
}

// Unlike remove(), this neither logs, waits nor throws on an unknown id, so it can imitate an
// instance vanishing from elsewhere.
void FakeWidgetStudioFacade::drop(const QString &instanceId)
{
    _instances.removeIf([&instanceId](const WidgetInstance &instance) { return instance.id() == instanceId; });
    Q_EMIT changed();
}

// Overwrites the entry with the same id and returns the value it was given. It never inserts and
// never emits, so callers have to emit changed() themselves.
WidgetInstance FakeWidgetStudioFacade::store(const WidgetInstance &instance)
{
    for (WidgetInstance &existing : _instances)
        if (existing.id() == instance.id())
            existing = instance;
    return instance;
}

// The reference points into _instances and is not to be kept across an append or removal, or
// across a suspension. Callers use it within one expression or copy from it.
WidgetInstance &FakeWidgetStudioFacade::require(const QString &instanceId)
{
    for (WidgetInstance &instance : _instances)
        if (instance.id() == instanceId)
            return instance;
    throw StateError(QStringLiteral("Widget instance not found."));
}

// Set the hold before starting the operation, since enter() looks for a gate only once, on the way
// in.
void FakeWidgetStudioFacade::hold(const QString &operation) { _holds.insert(operation, Completion()); }

void FakeWidgetStudioFacade::release(const QString &operation)
{
    // The gate leaves the map before it completes, so code resumed by complete() can call the same
    // operation again without being held. Releasing an operation that was not held completes a
    // fresh gate with no waiters.
    const Completion gate = _holds.take(operation);
    gate.complete();
}

// The key is the string each operation passes, which is not always its method name:
// applyCustomizationThemeDraft() uses "applyTheme", for instance. Tests must use that key in
// hold() and failing. It is taken by value so that it survives the suspension.
QCoro::Task<void> FakeWidgetStudioFacade::enter(QString operation)
{
    calls << operation;
    if (_holds.contains(operation)) {
        // A local copy is needed because release() removes the map entry while this coroutine is
        // still waiting.
        const Completion gate = _holds.value(operation);
        co_await gate.wait();
    }
    // Checked after the wait, so a test can hold an operation, mark it as failing and then release
    // it to get a late error. For "rename" the message is "rename failed."
    if (failing.contains(operation))
        throw StateError(operation + QStringLiteral(" failed."));
}

std::optional<WidgetInstance> FakeWidgetStudioFacade::findById(const QString &instanceId) const
{
    for (const WidgetInstance &instance : _instances)
        if (instance.id() == instanceId)
            return instance;
    return std::nullopt;
}

WidgetCustomizationSchema FakeWidgetStudioFacade::customizationSchemaFor(const QString &widgetType) const
{
    return WidgetCustomizationSchema::forWidgetType(widgetType);
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::create(QString name, QString widgetType)
{
    co_await enter(QStringLiteral("create"));
    // The counter moves only after enter() succeeds, so a failed create uses up no number and the
    // first success gets "created-1".
    co_return add(QStringLiteral("created-") + QString::number(++_created), widgetType, name);
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::duplicate(QString instanceId, QString copySuffix)
{
    co_await enter(QStringLiteral("duplicate"));
    // This must be a copy: add() appends to _instances, which could invalidate a reference into
    // it. Duplicating id "w1" named "Chat" with suffix "copy" gives id "w1-copy" and name "Chat
    // copy". Settings carry over, while the theme starts from the default because add() builds a
    // new one.
    const WidgetInstance source = require(instanceId);
    co_return add(instanceId + QStringLiteral("-copy"), source.widgetType(), source.name() + QLatin1Char(' ') + copySuffix,
                  source.settings());
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::rename(QString instanceId, QString name)
{
    co_await enter(QStringLiteral("rename"));
    const WidgetInstance renamed = store(require(instanceId).copyWith({.name = name}));
    Q_EMIT changed();
    co_return renamed;
}

QCoro::Task<void> FakeWidgetStudioFacade::remove(QString instanceId)
{
    co_await enter(QStringLiteral("remove"));
    // Called only for its exception, so that removing an unknown id fails instead of passing
    // silently.
    require(instanceId);
    _instances.removeIf([&instanceId](const WidgetInstance &instance) { return instance.id() == instanceId; });
    Q_EMIT changed();
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::updateSettings(QString instanceId, WidgetSettingsPtr settings)
{
    co_await enter(QStringLiteral("updateSettings"));
    // Logged before the id is looked up, so the entry is there even when require() then throws.
    storedSettings.append(settings);
    const WidgetInstance stored = store(require(instanceId).copyWith({.settings = settings}));
    Q_EMIT changed();
    co_return stored;
}

QCoro::Task<QUrl> FakeWidgetStudioFacade::browserSourceUrl(QString instanceId)
{
    co_await enter(QStringLiteral("browserSourceUrl"));
    // The configuration is tested before the id, so with it switched off even an unknown id gives
    // the configuration error. Otherwise the id and status.port fill the two placeholders.
    if (!widgetWebConfigured)
        throw WidgetWebConfigurationException();
    co_return QUrl(QStringLiteral("https://widgets.example/widget#instance=%1&key=k&port=%2")
                       .arg(require(instanceId).id())
                       .arg(status.port));
}

QCoro::Task<QList<WidgetThemeDescriptor>> FakeWidgetStudioFacade::themesFor(QString instanceId)
{
    co_await enter(QStringLiteral("themesFor"));
    const QString type = require(instanceId).widgetType();
    // The themes set by the test are offered whatever the widget type; only those from packages
    // are asked for by type. Working on a copy keeps package themes out of the themes list.
    QList<WidgetThemeDescriptor> offered = themes;
    if (packages)
        offered.append(co_await packages->themesFor(type));
    co_return offered;
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::selectTheme(QString instanceId, WidgetThemeDescriptor descriptor)
{
    co_await enter(QStringLiteral("selectTheme"));
    const WidgetThemeConfig theme = buildThemeSelectionDraft(instanceId, descriptor);
    storedThemes.append(theme);
    const WidgetInstance stored = store(require(instanceId).copyWith({.theme = theme}));
    Q_EMIT changed();
    co_return stored;
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::applyCustomizationThemeDraft(QString instanceId,
                                                                                 WidgetThemeConfig theme)
{
    co_await enter(QStringLiteral("applyTheme"));
    storedThemes.append(theme);
    const WidgetInstance stored = store(require(instanceId).copyWith({.theme = theme}));
    Q_EMIT changed();
    co_return stored;
}

QCoro::Task<WidgetInstance> FakeWidgetStudioFacade::applyCustomizationVariables(QString instanceId,
                                                                                CssVariableChanges variables)
{
    co_await enter(QStringLiteral("applyVariables"));
    // The changes are applied on top of the instance's current theme, so variables that are not
    // named keep their values. If building the draft throws, nothing is stored.
    const WidgetThemeConfig theme = buildCustomizationDraftTheme(instanceId, variables, require(instanceId).theme());
    storedThemes.append(theme);
    const WidgetInstance stored = store(require(instanceId).copyWith({.theme = theme}));
    Q_EMIT changed();
    co_return stored;
}

WidgetThemeConfig FakeWidgetStudioFacade::buildThemeSelectionDraft(const QString &,
                                                                   const WidgetThemeDescriptor &descriptor) const
{
    // An imported theme keeps the default theme id and puts its own id in the installed id; a
    // built-in one uses its own id and leaves the installed id empty. deleteImportedTheme() relies
    // on this to find the instances that use a package.
    return WidgetThemeConfig(descriptor.isImported() ? QString::fromLatin1(WidgetThemeConfig::defaultThemeId)
                                                     : descriptor.id,
                             1, descriptor.defaultVariables, descriptor.customCss, descriptor.compositionJson,
                             descriptor.isImported() ? std::optional(descriptor.id) : std::nullopt);
}

WidgetThemeConfig FakeWidgetStudioFacade::buildCustomizationDraftTheme(const QString &,
                                                                       const CssVariableChanges &variables,
                                                                       const WidgetThemeConfig &baseTheme) const
{
    // This method is synchronous and does not go through enter(), so "buildDraft" can be made to
    // fail but not held, and is not logged.
    if (failing.contains(QStringLiteral("buildDraft")))
        throw FormatException(QStringLiteral("Unknown variable."));
    WidgetThemeConfig::CssVariables result = baseTheme.cssVariables();
    for (const auto &[name, value] : variables) {
        // The old entry is removed first, so a name never ends up twice, and a change without a
        // value simply deletes it. From a=1, b=2, the changes a=3 and b without a value leave only
        // a=3. Changing a alone gives b=2, a=3, as the new entry goes to the end.
        result.removeIf([&name](const QPair<QString, QString> &entry) { return entry.first == name; });
        if (value)
            result.append({name, *value});
    }
    return WidgetThemeConfig(baseTheme.themeId(), baseTheme.themeApiVersion(), result, baseTheme.customCss(),
                             baseTheme.compositionJson(), baseTheme.installedThemeId());
}

WidgetThemeConfig FakeWidgetStudioFacade::buildResetCustomizationDraft(
    const QString &, const WidgetThemeConfig &theme, const WidgetThemeConfig::CssVariables &defaults) const
{
    if (failing.contains(QStringLiteral("buildReset")))
        throw FormatException(QStringLiteral("Cannot reset."));
    // All variables are replaced by the given defaults, not merged with them. Theme ids, custom
    // CSS and composition are kept.
    return WidgetThemeConfig(theme.themeId(), theme.themeApiVersion(), defaults, theme.customCss(),
                             theme.compositionJson(), theme.installedThemeId());
}

QCoro::Task<WidgetThemeDescriptor> FakeWidgetStudioFacade::importThemePackage(QString archivePath)
{
    co_await enter(QStringLiteral("importTheme"));
    // With packages set, the import is left to it and themes is not touched, because themesFor()
    // asks packages itself and would otherwise list the theme twice.
    if (packages)
        co_return co_await packages->importPackage(archivePath);
    // Without packages, the preset importedPackage is the outcome for any path; leaving it unset
    // makes every archive a rejected one.
    if (!importedPackage)
        throw FormatException(QStringLiteral("Not a theme package: ") + archivePath);
    themes.append(*importedPackage);
    co_return WidgetThemeDescriptor(*importedPackage);
}

QCoro::Task<void> FakeWidgetStudioFacade::exportThemeTemplate(QString widgetType, QString targetPath)
{
    co_await enter(QStringLiteral("exportTemplate"));
    // A second log entry, such as "chat>out.zip", records the arguments. It appears only if
    // enter() did not throw.
    calls << widgetType + QLatin1Char('>') + targetPath;
    if (packages)
        co_await packages->exportTemplate(targetPath, widgetType);
}

QCoro::Task<void> FakeWidgetStudioFacade::deleteImportedTheme(WidgetThemeDescriptor descriptor)
{
    co_await enter(QStringLiteral("deleteImportedTheme"));
    // Runs first, so if the package deletion throws, the theme list and the instances stay
    // unchanged.
    if (packages)
        co_await packages->deletePackage(descriptor.id);
    themes.removeIf([&descriptor](const WidgetThemeDescriptor &theme) { return theme.id == descriptor.id; });
    // Instances using the deleted theme go back to a default theme configuration, which also drops
    // their variables and custom CSS. Those without an installed theme never match.
    for (WidgetInstance &instance : _instances)
        if (instance.theme().installedThemeId() == descriptor.id)
            instance = instance.copyWith({.theme = WidgetThemeConfig()});
    Q_EMIT changed();
}

QCoro::Task<QList<WidgetMediaAsset>> FakeWidgetStudioFacade::mediaAssets()
{
    co_await enter(QStringLiteral("mediaAssets"));
    co_return QList<WidgetMediaAsset>(media);
}

QCoro::Task<QList<WidgetMediaAsset>> FakeWidgetStudioFacade::mediaAssetsOfKind(WidgetMediaKind kind)
{
    // Shares its key with mediaAssets(), so one hold or failure covers both ways of listing.
    co_await enter(QStringLiteral("mediaAssets"));
    QList<WidgetMediaAsset> result;
    for (const WidgetMediaAsset &asset : std::as_const(media))
        if (asset.mediaKind == kind)
            result.append(asset);
    co_return result;
}

QCoro::Task<WidgetMediaAsset> FakeWidgetStudioFacade::importMedia(WidgetMediaKind kind, QString sourcePath)
{
    co_await enter(QStringLiteral("importMedia"));
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ArgumentError(QStringLiteral("File does not exist."));
    const QByteArray bytes = file.readAll();
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // The same content imported again as the same kind returns the existing asset, whatever the
    // file is called. The same bytes under another kind become a new asset.
    for (const WidgetMediaAsset &asset : std::as_const(media))
        if (asset.sha256Hex == sha && asset.mediaKind == kind)
            co_return asset;
    WidgetMediaAsset asset;
    // Numbered from the list size, including assets the test put there: with two present, the next
    // is "imported-3".
    asset.assetId = QStringLiteral("imported-") + QString::number(media.size() + 1);
    asset.mediaKind = kind;
    asset.displayName = QFileInfo(sourcePath).fileName();
    asset.storedFileName = asset.assetId;
    // Derived from the kind alone; the file's content and extension are not examined.
    asset.mimeType = kind == WidgetMediaKind::audio ? QStringLiteral("audio/wav") : QStringLiteral("image/png");
    asset.byteSize = bytes.size();
    asset.sha256Hex = sha;
    // Prepending keeps the newest import first in the listings. The file map stores the original
    // path, not a copy, so the source file has to stay in place for as long as the test reads it.
    media.prepend(asset);
    mediaFiles.insert(asset.assetId, sourcePath);
    co_return asset;
}

QCoro::Task<std::optional<QString>> FakeWidgetStudioFacade::mediaFileFor(QString assetId)
{
    co_await enter(QStringLiteral("mediaFileFor"));
    // Assets that a test adds to media directly have no file here unless it also fills mediaFiles.
    if (!mediaFiles.contains(assetId))
        co_return std::nullopt;
    co_return mediaFiles.value(assetId);
}

QCoro::Task<void> FakeWidgetStudioFacade::showRuntimeTestData(QString instanceId)
{
    co_await enter(QStringLiteral("showTestData"));
    // The id is not checked against the instances, and no signal is emitted.
    testDataActive.insert(instanceId);
}

QCoro::Task<void> FakeWidgetStudioFacade::clearRuntimeTestData(QString instanceId)
{
    co_await enter(QStringLiteral("clearTestData"));
    testDataActive.remove(instanceId);
}

QCoro::Task<bool> FakeWidgetStudioFacade::testAlertRuntime(QString, AlertEventKind kind, std::optional<AlertRuleSettings>)
{
    co_await enter(QStringLiteral("testAlert"));
    calls << QStringLiteral("testAlert:") + toName(kind);
    // The result is the preset alertQueued; the instance id and the rule settings play no part in
    // it.
    co_return alertQueued;
}

QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>> FakeWidgetStudioFacade::createPreviewSession(QString instanceId)
{
    co_await enter(QStringLiteral("createPreview"));
    require(instanceId);
    // previewState and previewPage are read now, so set them before the call. Ownership is shared
    // with lastPreview, which lets the test drive the session after handing it out; the next call
    // replaces that pointer.
    lastPreview = std::make_shared<FakePreviewSession>(previewState, previewPage);
    co_return std::shared_ptr<WidgetPreviewSessionPort>(lastPreview);
}

FakePreviewWebView::FakePreviewWebView(std::shared_ptr<Script> script) : _script(std::move(script))
{
    ++_script->created;
}

QCoro::Task<void> FakePreviewWebView::initialize()
{
    _script->calls << QStringLiteral("initialize");
    // The attempt is logged before the failure, and no widget exists after it.
    if (_script->failInitialize)
        throw StateError(QStringLiteral("no engine"));
    _widget = std::make_unique<QWidget>();
    _initialized = true;
    co_return;
}

void FakePreviewWebView::setDefaultContextMenusEnabled(bool enabled)
{
    _script->calls << (enabled ? QStringLiteral("contextMenus:on") : QStringLiteral("contextMenus:off"));
}

void FakePreviewWebView::setBackgroundColor(const QColor &color)
{
    // Only the alpha value is logged, so a fully transparent colour gives "background:0" whatever
    // its other channels are.
    _script->calls << QStringLiteral("background:") + QString::number(color.alpha());
}

void FakePreviewWebView::addScriptOnDocumentCreated(const QString &script)
{
    _script->calls << QStringLiteral("script:") + script;
}

QCoro::Task<void> FakePreviewWebView::loadHtml(const QString &html)
{
    // The limit counts UTF-8 bytes, not characters: ten "é" characters count as 20. A page of
    // exactly the limit is accepted; a larger one is logged as refused with its size, and its HTML
    // is not recorded.
    const qint64 bytes = html.toUtf8().size();
    if (_script->largestPage && bytes > *_script->largestPage) {
        _script->calls << QStringLiteral("refused:%1").arg(bytes);
        throw WidgetPreviewPageRefused(bytes);
    }
    _script->calls << QStringLiteral("load:") + html;
    co_return;
}

QCoro::Task<void> FakePreviewWebView::postWebMessage(const QString &json)
{
    // Throws before recording, so posted holds only the messages that got through.
    if (_script->failPosts)
        throw StateError(QStringLiteral("transport closed"));
    _script->posted << json;
    co_return;
}

QCoro::Task<void> FakePreviewWebView::dispose()
{
    _script->calls << QStringLiteral("dispose");
    ++_script->disposed;
    _initialized = false;
    // Destroys the widget, so pointers to it must not be used after this.
    _widget.reset();
    co_return;
}

WidgetPreviewWebViews fakePreviewWebViews(const std::shared_ptr<FakePreviewWebView::Script> &script,
                                          QPointer<FakePreviewWebView> *last)
{
    // The factory shares ownership of the script but holds last as a raw pointer, so the QPointer
    // it refers to must outlive the factory. Each new view overwrites it, and it turns null when
    // that view is destroyed. Passing null skips the tracking.
    return {nullptr, [script, last]() -> std::unique_ptr<WidgetPreviewWebView> {
                auto view = std::make_unique<FakePreviewWebView>(script);
                if (last)
                    *last = view.get();
                return view;
            }};
}

// Like the other dialogs here, this shows nothing: it logs a short key in asked and returns the
// answer the test has set, without suspending.
QCoro::Task<std::optional<QString>> ScriptedStudioDialogs::chooseWidgetType(QWidget *, QList<WidgetDefinition>)
{
    asked << QStringLiteral("catalog");
    co_return std::optional<QString>(widgetType);
}

QCoro::Task<std::optional<QString>> ScriptedStudioDialogs::chooseInstanceAction(QWidget *, bool available, QString)
{
    asked << QStringLiteral("actions");
    // Kept so that a test can check which availability the caller passed in, since the scripted
    // answer does not depend on it.
    lastAvailable = available;
    co_return std::optional<QString>(action);
}

QCoro::Task<std::optional<QString>> ScriptedStudioDialogs::askWidgetName(QWidget *, QString)
{
    asked << QStringLiteral("rename");
    co_return std::optional<QString>(name);
}

QCoro::Task<std::optional<WidgetMediaAsset>> ScriptedStudioDialogs::openMediaLibrary(QWidget *,
                                                                                    std::optional<WidgetMediaKind>,
                                                                                    std::optional<QString>)
{
    asked << QStringLiteral("media");
    co_return std::optional<WidgetMediaAsset>(asset);
}

QCoro::Task<bool> ScriptedStudioDialogs::confirm(QWidget *, Confirmation confirmation)
{
    asked << QStringLiteral("confirm");
    // Stores the whole request, so the test can examine what the user would have been asked,
    // whichever answer is set.
    lastConfirmation = confirmation;
    co_return confirmed;
}

QCoro::Task<std::optional<QString>> ScriptedStudioDialogs::openFile(QWidget *, QString, QStringList)
{
    asked << QStringLiteral("open");
    co_return std::optional<QString>(openPath);
}

QCoro::Task<std::optional<QString>> ScriptedStudioDialogs::saveFile(QWidget *, QString suggestedName)
{
    asked << QStringLiteral("save");
    // The suggestion is only recorded; the returned path comes from savePath.
    lastSuggestedName = suggestedName;
    co_return std::optional<QString>(savePath);
}
