/*
 * Keeps a sorted, in-memory list of widget instances for observers and passes their requests on to
 * the services that do the work. The list is loaded once and then follows the instance service's
 * change signal, so operations here do not edit it themselves: a stored change comes back through
 * the signal, updates the list and is then announced. Coroutines that touch members after waiting
 * take a lifetime token first and test it afterwards, because shutdown may come in between.
 * Instances are looked up in this list, not in the store, so lookups by id find only what has been
 * loaded or announced.
 */
#include "features/widgets/application/widget_management_controller.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_customization_service.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/application/widget_preview_session.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/imported_widget_theme_catalog.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <algorithm>

namespace {

// An address only for an asset whose file is still there.
WidgetPreviewSession::MediaAddressResolver previewMediaResolver(WidgetMediaLibraryService *media,
                                                                std::function<QUrl(const QString &)> address)
{
    // The captures live in the lambda object and not in the coroutine frame, and address is used
    // after the await, so the resolver must outlive every lookup it starts.
    return [media, address](QString assetId) -> QCoro::Task<std::optional<QUrl>> {
        if (!media || !address)
            co_return std::nullopt;
        const std::optional<QString> file = co_await media->fileFor(assetId);
        if (!file)
            co_return std::nullopt;
        const QUrl url = address(assetId);
        // An empty address counts as no address, so the session gets either a usable URL or
        // nothing.
        co_return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    };
}

WidgetPreviewSession::LogSink previewLogSink(std::function<void(const QString &)> diagnostic)
{
    // Calling an empty std::function throws, so a missing diagnostic callback simply drops the
    // line.
    return [diagnostic](const QString &line) {
        if (diagnostic)
            diagnostic(line);
    };
}

} // namespace

WidgetManagementController::WidgetManagementController(WidgetManagementCollaborators collaborators, QObject *parent)
    : QObject(parent), _collaborators(std::move(collaborators))
{
}

QCoro::Task<void> WidgetManagementController::initialize()
{
    // Taken before the first await: once it turns false, the members may no longer be touched.
    const LifetimeToken alive = _lifetime.token();
    // A second call during the load returns at once and does not wait for the first to finish;
    // isInitialized() tells whether the list is ready.
    if (_initialized || _disposed || _loading)
        co_return;
    // Subscribed first: a change made between the read and a later
    // subscription would be lost.
    _loading = true;
    _changeSubscription =
        connect(_collaborators.instances, &WidgetInstanceService::changed, this, &WidgetManagementController::applyChange);
    QList<WidgetInstance> loaded;
    try {
        loaded = co_await _collaborators.instances->all();
    } catch (...) {
        // Puts the state back so that initialize() can be called again after a failed load. The
        // subscription is cut too, or the next attempt would connect twice and handle each change
        // two times.
        if (alive) {
            _loading = false;
            _changesDuringLoad.clear();
            disconnect(_changeSubscription);
        }
        throw;
    }
    if (!alive || _disposed)
        co_return;
    // The read may or may not hold a change announced while it ran: each such
    // change is applied again, in order, so the list ends as the last one left it.
    for (const WidgetInstanceChange &change : std::as_const(_changesDuringLoad))
        applyChangeTo(loaded, change);
    _changesDuringLoad.clear();
    _instances = std::move(loaded);
    sortInstances();
    _loading = false;
    _initialized = true;
    notify();
}

// Runs for each change the instance service announces, from the start of the load until shutdown.
void WidgetManagementController::applyChange(const WidgetInstanceChange &change)
{
    applyChangeTo(_instances, change);
    sortInstances();
    if (_loading) {
        // Listed at once (its address can be asked for), told once loaded.
        _changesDuringLoad.append(change);
        return;
    }
    notify();
}

// Replaces by id or appends, whatever the kind of change, so an instance the read already holds is
// not listed twice. Deleting an id that is not listed does nothing.
void WidgetManagementController::applyChangeTo(QList<WidgetInstance> &instances, const WidgetInstanceChange &change)
{
    const QString &id = change.instance.id();
    const auto found = std::find_if(instances.begin(), instances.end(),
                                    [&id](const WidgetInstance &instance) { return instance.id() == id; });
    if (change.kind == WidgetInstanceChangeKind::deleted) {
        if (found != instances.end())
            instances.erase(found);
    } else if (found != instances.end()) {
        *found = change.instance;
    } else {
        instances.append(change.instance);
    }
}

void WidgetManagementController::sortInstances()
{
    // Stable, so instances created at the same moment keep their order each time a change sorts
    // the list again.
    std::stable_sort(_instances.begin(), _instances.end(), [](const WidgetInstance &a, const WidgetInstance &b) {
        return a.createdAt() < b.createdAt();
    });
}

QCoro::Task<void> WidgetManagementController::shutdown()
{
    if (_disposed)
        co_return;
    // Set first, which silences notify() for whatever still runs. Disposing the lifetime then
    // turns the tokens of waiting coroutines false, so they stop touching members when they
    // resume. A second call returns above, so the customization service is disposed once.
    _disposed = true;
    _initialized = false;
    disconnect(_changeSubscription);
    _lifetime.dispose();
    if (_collaborators.customization)
        _collaborators.customization->dispose();
}

// Returns a copy, which stays valid when the list changes, unlike the reference from
// requireInstance().
std::optional<WidgetInstance> WidgetManagementController::findById(const QString &instanceId) const
{
    for (const WidgetInstance &instance : _instances) {
        if (instance.id() == instanceId)
            return instance;
    }
    return std::nullopt;
}

QList<WidgetDefinition> WidgetManagementController::definitions() const
{
    // Without a registry the list is empty; customizationSchemaFor() and createPreviewSession() do
    // need one.
    return _collaborators.registry ? _collaborators.registry->definitions() : QList<WidgetDefinition>{};
}

WidgetRuntimeStatus WidgetManagementController::runtimeStatus() const
{
    return _collaborators.runtimeStatus ? _collaborators.runtimeStatus() : WidgetRuntimeStatus{};
}

void WidgetManagementController::runtimeStatusChanged()
{
    // Counted even before initialization, because browserSourceUrl() compares this number to learn
    // whether a notice came while it called the host.
    ++_runtimeStatusNotices;
    if (_initialized)
        notify();
}

// The reference points into _instances, and any announced change may replace, erase or move the
// element. Use it at once or copy what is needed before a co_await, as the callers here do.
const WidgetInstance &WidgetManagementController::requireInstance(const QString &instanceId) const
{
    for (const WidgetInstance &instance : _instances) {
        if (instance.id() == instanceId)
            return instance;
    }
    throw StateError(QStringLiteral("Widget instance not found."));
}

QCoro::Task<WidgetInstance> WidgetManagementController::selectTheme(QString instanceId, WidgetThemeDescriptor descriptor)
{
    // The service's own task is handed back, so its failures reach the caller unchanged.
    return _collaborators.customization->selectTheme(std::move(instanceId), std::move(descriptor));
}

QCoro::Task<WidgetInstance> WidgetManagementController::applyCustomizationThemeDraft(QString instanceId,
                                                                                     WidgetThemeConfig theme)
{
    return _collaborators.customization->applyThemeDraft(std::move(instanceId), std::move(theme));
}

QCoro::Task<WidgetInstance> WidgetManagementController::applyCustomizationVariables(
    QString instanceId, QList<QPair<QString, std::optional<QString>>> variables)
{
    return _collaborators.customization->applyVariables(std::move(instanceId), std::move(variables));
}

WidgetThemeConfig WidgetManagementController::buildThemeSelectionDraft(const QString &instanceId,
                                                                       const WidgetThemeDescriptor &descriptor) const
{
    // The drafts return a value and no task, so an unknown id throws straight from the call.
    return _collaborators.customization->buildThemeSelectionDraft(requireInstance(instanceId), descriptor);
}

WidgetThemeConfig WidgetManagementController::buildCustomizationDraftTheme(
    const QString &instanceId, const QList<QPair<QString, std::optional<QString>>> &variables,
    const std::optional<WidgetThemeConfig> &baseTheme) const
{
    return _collaborators.customization->buildDraftTheme(variables, requireInstance(instanceId), baseTheme);
}

WidgetThemeConfig WidgetManagementController::buildResetCustomizationDraft(
    const QString &instanceId, const WidgetThemeConfig &theme, const WidgetThemeConfig::CssVariables &defaults) const
{
    return _collaborators.customization->buildResetVisualDraft(theme, requireInstance(instanceId), defaults);
}

WidgetCustomizationSchema WidgetManagementController::customizationSchemaFor(const QString &widgetType) const
{
    // Throws for an unknown kind, where createPreviewSession() uses tryResolve() and carries on
    // without a definition.
    return _collaborators.registry->resolve(widgetType).customization();
}

QCoro::Task<WidgetInstance> WidgetManagementController::create(QString name, QString widgetType)
{
    // Finding the name and creating the instance are two steps. Should another instance take the
    // name in between, the creation still succeeds, since names need not be unique.
    const QString freeName = co_await _collaborators.instances->nextAvailableName(name);
    co_return co_await _collaborators.instances->create(freeName, widgetType);
}

QCoro::Task<WidgetInstance> WidgetManagementController::duplicate(QString instanceId, QString copySuffix)
{
    // Copied before the await, since the list may change meanwhile. "Chat" with the suffix "copy"
    // gives "Chat copy", or "Chat copy 2" when that is taken.
    const QString sourceName = requireInstance(instanceId).name();
    const QString freeName =
        co_await _collaborators.instances->nextAvailableName(sourceName + QLatin1Char(' ') + copySuffix);
    co_return co_await _collaborators.instances->duplicate(instanceId, freeName);
}

QCoro::Task<WidgetInstance> WidgetManagementController::rename(QString instanceId, QString name)
{
    return _collaborators.instances->rename(std::move(instanceId), std::move(name));
}

QCoro::Task<void> WidgetManagementController::remove(QString instanceId)
{
    // The entry leaves the list only when the service announces the deletion, so a failed removal
    // of the row keeps it listed.
    return _collaborators.instances->remove(std::move(instanceId));
}

QCoro::Task<WidgetInstance> WidgetManagementController::updateSettings(QString instanceId, WidgetSettingsPtr settings)
{
    return _collaborators.instances->updateSettings(std::move(instanceId), std::move(settings));
}

QCoro::Task<QUrl> WidgetManagementController::browserSourceUrl(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    // A copy and not a reference, because the instance is used again after the key has been read.
    const WidgetInstance instance = requireInstance(instanceId);
    const std::optional<QString> key = co_await _collaborators.instances->accessKeyFor(instanceId);
    // Throws where other methods just skip the notice, because the caller is owed an address.
    if (!alive)
        throw StateError(QStringLiteral("Widget management is shut down."));
    if (!key)
        throw StateError(QStringLiteral("Widget access key is unavailable."));
    // Read after the await so the port is current. The same snapshot supplies the address and the
    // callback below, so the host is told exactly the port that was handed out.
    const WidgetRuntimeStatus before = runtimeStatus();
    const QUrl address =
        WidgetInstanceService::browserSourceUrl(*key, instance, before.port, _collaborators.bootstrapAddress);
    if (_collaborators.addressCopied) {
        // Example: the count is 4 before the callback. If the host reports a status change during
        // the call, it becomes 5 and that notice has already told observers. If it stays 4 but the
        // status differs, the notice is sent here.
        const quint64 toldBefore = _runtimeStatusNotices;
        _collaborators.addressCopied(instanceId, before.port);
        // Told once: by the runtime's own notice, else here.
        if (_runtimeStatusNotices == toldBefore && runtimeStatus() != before)
            notify();
    }
    co_return address;
}

QCoro::Task<QList<WidgetMediaAsset>> WidgetManagementController::mediaAssets(std::optional<WidgetMediaKind> kind)
{
    if (kind)
        return _collaborators.mediaLibrary->byKind(*kind);
    return _collaborators.mediaLibrary->all();
}

QCoro::Task<WidgetMediaAsset> WidgetManagementController::importMedia(WidgetMediaKind kind, QString sourcePath)
{
    const LifetimeToken alive = _lifetime.token();
    WidgetMediaAsset asset = co_await _collaborators.mediaLibrary->importFile(kind, std::move(sourcePath));
    // The token is tested first because _initialized is a member. After a shutdown the asset is
    // still returned and only the notice is left out.
    if (alive && _initialized)
        notify();
    co_return asset;
}

QCoro::Task<QList<WidgetThemeDescriptor>> WidgetManagementController::themesFor(QString instanceId)
{
    // Copied before the await, so a change to the list cannot affect the lookup.
    const QString widgetType = requireInstance(instanceId).widgetType();
    co_return co_await _collaborators.customization->themesFor(widgetType);
}

QCoro::Task<std::optional<QString>> WidgetManagementController::mediaFileFor(QString assetId)
{
    return _collaborators.mediaLibrary->fileFor(std::move(assetId));
}

QUrl WidgetManagementController::mediaAddress(const QString &assetId) const
{
    return _collaborators.widgetMediaUri ? _collaborators.widgetMediaUri(assetId) : QUrl();
}

QCoro::Task<WidgetThemeDescriptor> WidgetManagementController::importThemePackage(QString archivePath)
{
    const LifetimeToken alive = _lifetime.token();
    // Thrown inside the coroutine, so the caller sees it when awaiting the task.
    if (!_collaborators.importedThemes)
        throw StateError(QStringLiteral("Theme packages are unavailable."));
    WidgetThemeDescriptor descriptor = co_await _collaborators.importedThemes->importPackage(archivePath);
    if (alive && _initialized)
        notify();
    co_return descriptor;
}

QCoro::Task<void> WidgetManagementController::exportThemeTemplate(QString targetPath, QString widgetType)
{
    if (!_collaborators.importedThemes)
        throw StateError(QStringLiteral("Theme packages are unavailable."));
    co_await _collaborators.importedThemes->exportTemplate(targetPath, widgetType);
}

QCoro::Task<void> WidgetManagementController::deleteImportedTheme(WidgetThemeDescriptor descriptor)
{
    const LifetimeToken alive = _lifetime.token();
    if (!descriptor.isImported())
        throw ArgumentError(QStringLiteral("Only imported themes can be deleted."));
    if (!_collaborators.importedThemes)
        throw StateError(QStringLiteral("Theme packages are unavailable."));
    // Collected as copies before anything is written: each updateTheme() below announces a change
    // that edits _instances, which would break a loop running over that list.
    QList<WidgetInstance> users;
    for (const WidgetInstance &instance : std::as_const(_instances)) {
        const WidgetThemeConfig &theme = instance.theme();
        const bool installed = theme.installedThemeId() == descriptor.id;
        // An instance may also carry the package's content without its id. It counts as a user
        // when it names no installed theme, has the default theme id, and its CSS and composition
        // both equal the package's.
        const bool copied = !theme.installedThemeId()
                            && theme.themeId() == QLatin1String(WidgetThemeConfig::defaultThemeId)
                            && theme.customCss() == descriptor.customCss
                            && theme.compositionJson() == descriptor.compositionJson;
        if (installed || copied)
            users.append(instance);
    }
    // Held in locals so that the loop and the final deletion read no members after an await.
    ImportedWidgetThemeCatalog *catalog = _collaborators.importedThemes;
    WidgetInstanceService *instances = _collaborators.instances;
    const WidgetDefinitionRegistry *registry = _collaborators.registry;
    for (const WidgetInstance &instance : users) {
        registry->resolve(instance.widgetType()); // "Unknown widget type" stops the deletion
        // Awaited one by one, so the first failure ends the run. With three users and a failure on
        // the second, the first is already on the default theme, the third is untouched and the
        // package is still there.
        co_await instances->updateTheme(
            instance.id(), WidgetThemeConfig(QString::fromLatin1(WidgetThemeConfig::defaultThemeId), 1,
                                             instance.theme().cssVariables()));
        // A shutdown halfway ends the work quietly and leaves the package in place; the instances
        // already moved stay on the default theme.
        if (!alive)
            co_return;
    }
    // Last, so that the instances found above no longer use the package when it goes.
    co_await catalog->deletePackage(descriptor.id);
    if (alive && _initialized)
        notify();
}

QCoro::Task<std::unique_ptr<WidgetPreviewSession>> WidgetManagementController::createPreviewSession(QString instanceId)
{
    const WidgetInstance instance = requireInstance(instanceId);
    // An unknown kind gives an empty optional, not an error, and the session is then built without
    // definition or page.
    std::optional<WidgetDefinition> definition = _collaborators.registry->tryResolve(instance.widgetType());
    std::optional<QString> page;
    if (instance.isAvailable() && definition && _collaborators.assetProvider)
        page = co_await _collaborators.assetProvider->pageFor(instance.widgetType(), instance.theme());
    // The definition is moved only now, after the check above has used it. Instance service and
    // clock are dereferenced, so both must be set for previews, while the media library and the
    // callbacks may be missing.
    auto session = std::make_unique<WidgetPreviewSession>(
        std::move(definition), instance, *_collaborators.instances,
        previewMediaResolver(_collaborators.mediaLibrary, _collaborators.widgetMediaUri),
        previewLogSink(_collaborators.diagnostic), std::move(page), *_collaborators.clock);
    // Finished before the session is handed over. If it throws, the unique_ptr destroys the
    // session and the caller receives only the error.
    co_await session->initialize();
    co_return session;
}

bool WidgetManagementController::isRuntimeTestDataActive(const QString &instanceId) const
{
    // Without the callback the answer is false, as if no sample data were shown.
    return _collaborators.isTestDataActive && _collaborators.isTestDataActive(instanceId);
}

QCoro::Task<void> WidgetManagementController::showRuntimeTestData(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    // The two empty optionals mean that no particular alert kind or rule is asked for.
    if (_collaborators.showTestData)
        co_await _collaborators.showTestData(instanceId, std::nullopt, std::nullopt);
    // Tests only the token and not _initialized, so observers are told even before the list is
    // loaded, and also when there is no callback to call.
    if (alive)
        notify();
}

QCoro::Task<void> WidgetManagementController::clearRuntimeTestData(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    if (_collaborators.clearTestData)
        co_await _collaborators.clearTestData(instanceId);
    if (alive)
        notify();
}

QCoro::Task<bool> WidgetManagementController::testAlertRuntime(QString instanceId, AlertEventKind kind,
                                                               std::optional<AlertRuleSettings> rule)
{
    // False means nothing was queued, which is also the answer when the host offers no test
    // alerts. No notice is sent either way.
    if (!_collaborators.enqueueTestAlert)
        co_return false;
    co_return co_await _collaborators.enqueueTestAlert(instanceId, kind, rule);
}

void WidgetManagementController::notify()
{
    // The one place where the signal is sent, so this check alone keeps observers from hearing
    // anything after shutdown.
    if (!_disposed)
        Q_EMIT changed();
}

#include "moc_widget_management_controller.cpp"
