#pragma once

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_preview_session_port.h"
#include "features/widgets/application/widget_studio_facade.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

// A live preview whose page reports are scripted: it records every call
// ("draftSettings", "draftTheme", "fixture:<type>", "alert:<kind>", "ready",
// "recovering", "failed:<reason>", "reset", "reload", "loadTestData",
// "useLiveData", "close") and answers a ready page with a welcome and an
// alert sample with an "alertShow".
class FakePreviewSession final : public WidgetPreviewSessionPort {
    Q_OBJECT

public:
    FakePreviewSession(State initial, std::optional<QString> page);

    State state() const override { return _state; }
    std::optional<QString> rendererPage() const override { return _page; }
    int reloadGeneration() const override { return _reloadGeneration; }
    QList<Fixture> fixtures() const override { return fixtureList; }
    bool testDataEnabled() const override { return _testData; }
    void setTestDataEnabled(bool enabled) override { _testData = enabled; }
    void updateDraftSettings(const WidgetSettingsPtr &settings) override;
    void updateDraftTheme(const WidgetThemeConfig &theme) override;
    void rendererReady() override;
    void rendererRecovering() override;
    void rendererMessageFailed(const std::optional<QString> &message) override;
    void rendererCannotLoad(const QString &reason) override;
    std::optional<QString> failureReason() const override { return _failureReason; }
    void sendFixture(UnifiedEventType eventType) override;
    void sendAlertFixture(AlertEventKind kind) override;
    QCoro::Task<void> loadTestData() override;
    void useLiveData() override;
    void reset() override;
    void reload() override;
    QCoro::Task<void> close() override;

    void setState(State state);
    int count(const QString &call) const { return static_cast<int>(calls.count(call)); }

    QStringList calls;
    QList<Fixture> fixtureList;
    std::optional<WidgetThemeConfig> draftTheme;
    WidgetSettingsPtr draftSettings;

private:
    State _state;
    std::optional<QString> _page;
    std::optional<QString> _failureReason;
    int _reloadGeneration = 0;
    bool _testData = false;
};

// The studio's facade over instances kept in memory, with the standard
// widget kinds. Each operation records its call by name ("updateSettings",
// "applyTheme", "applyVariables", "selectTheme", …); an operation named in
// `failing` throws StateError "<name> failed."; one that is held waits until
// released.
class ImportedWidgetThemeCatalog;

class FakeWidgetStudioFacade final : public WidgetStudioFacade {
    Q_OBJECT

public:
    FakeWidgetStudioFacade();

    // An instance of a kind with the kind's default settings.
    WidgetInstance add(const QString &id, const QString &type, const QString &name = {},
                       WidgetSettingsPtr settings = nullptr, std::optional<QString> loadError = std::nullopt);
    void replace(const WidgetInstance &instance);
    // Removes an instance at once, as another window would.
    void drop(const QString &instanceId);

    void hold(const QString &operation);
    void release(const QString &operation);
    int count(const QString &operation) const { return static_cast<int>(calls.count(operation)); }

    QList<WidgetInstance> instances() const override { return _instances; }
    std::optional<WidgetInstance> findById(const QString &instanceId) const override;
    QList<WidgetDefinition> definitions() const override { return registry.definitions(); }
    WidgetRuntimeStatus runtimeStatus() const override { return status; }
    WidgetCustomizationSchema customizationSchemaFor(const QString &widgetType) const override;

    QCoro::Task<WidgetInstance> create(QString name, QString widgetType) override;
    QCoro::Task<WidgetInstance> duplicate(QString instanceId, QString copySuffix) override;
    QCoro::Task<WidgetInstance> rename(QString instanceId, QString name) override;
    QCoro::Task<void> remove(QString instanceId) override;
    QCoro::Task<WidgetInstance> updateSettings(QString instanceId, WidgetSettingsPtr settings) override;
    QCoro::Task<QUrl> browserSourceUrl(QString instanceId) override;

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString instanceId) override;
    QCoro::Task<WidgetInstance> selectTheme(QString instanceId, WidgetThemeDescriptor descriptor) override;
    QCoro::Task<WidgetInstance> applyCustomizationThemeDraft(QString instanceId, WidgetThemeConfig theme) override;
    QCoro::Task<WidgetInstance> applyCustomizationVariables(QString instanceId, CssVariableChanges variables) override;
    WidgetThemeConfig buildThemeSelectionDraft(const QString &instanceId,
                                               const WidgetThemeDescriptor &descriptor) const override;
    WidgetThemeConfig buildCustomizationDraftTheme(const QString &instanceId, const CssVariableChanges &variables,
                                                   const WidgetThemeConfig &baseTheme) const override;
    WidgetThemeConfig buildResetCustomizationDraft(const QString &instanceId, const WidgetThemeConfig &theme,
                                                   const WidgetThemeConfig::CssVariables &defaults) const override;
    QCoro::Task<WidgetThemeDescriptor> importThemePackage(QString archivePath) override;
    QCoro::Task<void> exportThemeTemplate(QString widgetType, QString targetPath) override;
    QCoro::Task<void> deleteImportedTheme(WidgetThemeDescriptor descriptor) override;
    QCoro::Task<QList<WidgetMediaAsset>> mediaAssets() override;
    QCoro::Task<QList<WidgetMediaAsset>> mediaAssetsOfKind(WidgetMediaKind kind) override;
    // A new asset in front of `media` named after the file, or the asset
    // whose checksum the file's bytes have.
    QCoro::Task<WidgetMediaAsset> importMedia(WidgetMediaKind kind, QString sourcePath) override;
    QCoro::Task<std::optional<QString>> mediaFileFor(QString assetId) override;
    bool isRuntimeTestDataActive(const QString &instanceId) const override { return testDataActive.contains(instanceId); }
    QCoro::Task<void> showRuntimeTestData(QString instanceId) override;
    QCoro::Task<void> clearRuntimeTestData(QString instanceId) override;
    QCoro::Task<bool> testAlertRuntime(QString instanceId, AlertEventKind kind,
                                       std::optional<AlertRuleSettings> rule) override;
    QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>> createPreviewSession(QString instanceId) override;

    WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    WidgetRuntimeStatus status{.running = true, .host = QStringLiteral("127.0.0.1"), .port = 17816, .error = {}, .savedAddressPort = {}, .widgetsOnSavedPort = {}, .triedPorts = {}, .unreachedAddressPorts = {}};
    QStringList calls;
    QSet<QString> failing;
    QList<WidgetThemeDescriptor> themes;
    QList<WidgetMediaAsset> media;
    // The files of the assets, by asset id.
    QHash<QString, QString> mediaFiles;
    QSet<QString> testDataActive;
    bool alertQueued = true;
    bool widgetWebConfigured = true;
    std::optional<WidgetThemeDescriptor> importedPackage;
    // When set, theme packages are imported, listed, exported and deleted
    // by this real catalog instead of `importedPackage`.
    ImportedWidgetThemeCatalog *packages = nullptr;
    // What createPreviewSession gives: its state and page.
    WidgetPreviewSessionPort::State previewState = WidgetPreviewSessionPort::State::loading;
    std::optional<QString> previewPage = QStringLiteral("<html></html>");
    std::shared_ptr<FakePreviewSession> lastPreview;
    // The values written by updateSettings and the themes written by the
    // three theme writes, in call order.
    QList<WidgetSettingsPtr> storedSettings;
    QList<WidgetThemeConfig> storedThemes;

private:
    QCoro::Task<void> enter(QString operation);
    WidgetInstance &require(const QString &instanceId);
    WidgetInstance store(const WidgetInstance &instance);

    QList<WidgetInstance> _instances;
    QHash<QString, Completion> _holds;
    int _created = 0;
};

// A web view that records what the canvas does with it; the test says what
// the page answers.
class FakePreviewWebView final : public WidgetPreviewWebView {
    Q_OBJECT

public:
    struct Script {
        QStringList calls;
        QStringList posted;
        bool failInitialize = false;
        bool failPosts = false;
        // Pages above this many UTF-8 bytes are refused, as a view that can
        // never take them refuses them.
        std::optional<qint64> largestPage;
        int created = 0;
        int disposed = 0;
    };

    explicit FakePreviewWebView(std::shared_ptr<Script> script);

    QCoro::Task<void> initialize() override;
    bool isInitialized() const override { return _initialized; }
    void denyPopupWindows() override { _script->calls << QStringLiteral("denyPopups"); }
    void setDefaultContextMenusEnabled(bool enabled) override;
    void setBackgroundColor(const QColor &color) override;
    void addScriptOnDocumentCreated(const QString &script) override;
    QCoro::Task<void> loadHtml(const QString &html) override;
    QCoro::Task<void> postWebMessage(const QString &json) override;
    void stop() override { _script->calls << QStringLiteral("stop"); }
    QCoro::Task<void> dispose() override;
    QWidget *widget() const override { return _widget.get(); }

    // The page posts a message.
    void pagePosts(const QVariant &message) { Q_EMIT webMessage(message); }
    void failLoad(const QString &status) { Q_EMIT loadError(status); }

private:
    std::shared_ptr<Script> _script;
    std::unique_ptr<QWidget> _widget;
    bool _initialized = false;
};

// Web views that are fakes, all sharing one script; the last one created is
// kept for the test.
WidgetPreviewWebViews fakePreviewWebViews(const std::shared_ptr<FakePreviewWebView::Script> &script,
                                          QPointer<FakePreviewWebView> *last);

// The studio's dialogs with scripted answers; every question is recorded.
class ScriptedStudioDialogs final : public WidgetStudioDialogs {
public:
    QCoro::Task<std::optional<QString>> chooseWidgetType(QWidget *, QList<WidgetDefinition>) override;
    QCoro::Task<std::optional<QString>> chooseInstanceAction(QWidget *, bool available, QString name) override;
    QCoro::Task<std::optional<QString>> askWidgetName(QWidget *, QString currentName) override;
    QCoro::Task<std::optional<WidgetMediaAsset>> openMediaLibrary(QWidget *, std::optional<WidgetMediaKind>,
                                                                  std::optional<QString>) override;
    QCoro::Task<bool> confirm(QWidget *, Confirmation confirmation) override;
    QCoro::Task<std::optional<QString>> openFile(QWidget *, QString, QStringList) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, QString suggestedName) override;

    std::optional<QString> widgetType;
    std::optional<QString> action;
    std::optional<QString> name;
    std::optional<WidgetMediaAsset> asset;
    bool confirmed = true;
    std::optional<QString> openPath;
    std::optional<QString> savePath;
    QStringList asked;
    std::optional<bool> lastAvailable;
    QString lastSuggestedName;
    std::optional<Confirmation> lastConfirmation;
};
