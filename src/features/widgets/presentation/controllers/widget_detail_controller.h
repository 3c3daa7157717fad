#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "features/widgets/application/widget_studio_facade.h"
#include "features/widgets/domain/alert_event_kind.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class LumoraToastController;
class Translator;
class WidgetPreviewSessionPort;

// What a detail page's controller reports through and schedules on.
struct WidgetDetailServices {
    const Translator &translator;
    LumoraToastController &toasts;
    Clock &clock;
    // Diagnostic lines for the debug log.
    std::function<void(const QString &line)> diagnostic;
};

// The editing state of one widget instance while its detail page is open:
// drafts of its settings and theme that reach the live preview at once and
// are stored 300 ms after the last edit of their kind (settings, appearance
// and zoom each on a write queue of their own), the themes offered for the
// kind, the media library's names, test data and alert tests. Generation
// counters drop the results of superseded edits, previews and test-data
// requests; after dispose() nothing is reported and only the last drafts are
// still written.
class WidgetDetailController final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autosaveDelay{300};
    static constexpr std::chrono::milliseconds fadeGuideDuration{1000};

    WidgetDetailController(WidgetInstance instance, WidgetStudioFacade &facade, WidgetDetailServices services,
                           QObject *parent = nullptr);
    ~WidgetDetailController() override;

    // Observable values; each change emits its signal once.
    const WidgetInstance &instance() const { return _instance; }
    const WidgetSettingsPtr &settings() const { return _settings; }
    const WidgetThemeConfig &theme() const { return _theme; }
    const std::shared_ptr<WidgetPreviewSessionPort> &previewSession() const { return _previewSession; }
    const QList<WidgetThemeDescriptor> &themes() const { return _themes; }
    bool isLoadingThemes() const { return _loadingThemes; }
    const QHash<QString, WidgetMediaAsset> &mediaById() const { return _mediaById; }
    AlertEventKind selectedAlertKind() const { return _selectedAlertKind; }
    bool isFadeGuideVisible() const { return _fadeGuideVisible; }
    bool runtimeTestDataActive() const { return _runtimeTestDataActive; }
    bool isApplyingTheme() const { return _applyingTheme; }
    bool isDisposed() const { return _disposed; }

    // Derived values.
    QString instanceId() const { return _instance.id(); }
    QString widgetType() const { return _instance.widgetType(); }
    std::optional<WidgetDefinition> definition() const;
    QString catalogName() const;
    WidgetCustomizationSchema customizationSchema() const;
    WidgetThemeConfig::CssVariables currentThemeDefaults() const;
    QStringList currentThemeFontFamilies() const;
    bool supportsPersistentTestData() const;
    QString assetNameFor(const QString &assetId) const;

    // Creates the preview and loads media and themes, without waiting.
    void start();
    QCoro::Task<void> refreshThemes(bool silent = false);
    QCoro::Task<void> refreshMediaAssets();

    void updateSettings(WidgetSettingsPtr settings);
    void updateSelectedAlertKind(AlertEventKind kind);
    void updateAppearance(const QString &variable, const std::optional<QString> &value);
    void resetAppearance();
    void updateZoom(double zoom);
    QCoro::Task<void> selectTheme(WidgetThemeDescriptor descriptor);
    QCoro::Task<std::optional<WidgetThemeDescriptor>> importTheme(QString archivePath);
    QCoro::Task<void> exportThemeTemplate(QString targetPath);
    QCoro::Task<void> deleteImportedTheme(WidgetThemeDescriptor descriptor);
    // Failures reach the caller.
    QCoro::Task<void> rename(QString name);
    QCoro::Task<void> loadRuntimeTestData();
    QCoro::Task<void> clearRuntimeTestData();
    QCoro::Task<void> testSelectedAlert();

    QCoro::Task<void> flushPendingSettings();
    QCoro::Task<void> flushPendingZoom();
    QCoro::Task<void> flushPendingAppearance();
    // Settings, zoom, appearance; returns at once while another flush runs.
    QCoro::Task<void> flushPendingChanges();
    // Detaches, closes and releases the preview.
    QCoro::Task<void> closePreview();
    // Writes what is pending in the background and releases everything.
    void dispose();

Q_SIGNALS:
    void instanceChanged();
    void settingsChanged();
    void themeChanged();
    void previewSessionChanged();
    void themesChanged();
    void loadingThemesChanged();
    void mediaChanged();
    void selectedAlertKindChanged();
    void fadeGuideChanged();
    void runtimeTestDataChanged();
    void applyingThemeChanged();

private:
    QCoro::Task<void> createPreview(int generation);
    void scheduleSettingsWrite();
    void queueSettingsWrite(int generation);
    void scheduleAppearanceWrite();
    void queueAppearanceWrite(int generation);
    void queueZoomWrite(int generation, double zoom);
    QCoro::Task<void> writeSettings(int generation);
    QCoro::Task<void> writeAppearance(int generation);
    QCoro::Task<void> writeZoom(int generation, double zoom);
    void applyAppearanceDraft(const WidgetThemeConfig &draft);
    void showFadeGuide();
    void sendSelectedThemeFixture();
    WidgetSettingsPtr settingsForTheme(const WidgetThemeDescriptor &descriptor) const;
    std::optional<WidgetThemeDescriptor> currentThemeDescriptor() const;
    void previewSettings(const WidgetSettingsPtr &settings);
    void previewTheme(const WidgetThemeConfig &theme);
    void setTheme(WidgetThemeConfig theme);
    void setSettings(WidgetSettingsPtr settings);
    void setApplyingTheme(bool applying);
    void setLoadingThemes(bool loading);
    void toastError(const QString &key, const QHash<QString, QString> &arguments = {});
    QString text(const QString &key, const QHash<QString, QString> &arguments = {}) const;

    WidgetInstance _instance;
    WidgetStudioFacade &_facade;
    WidgetDetailServices _services;

    WidgetSettingsPtr _settings;
    WidgetThemeConfig _theme;
    std::shared_ptr<WidgetPreviewSessionPort> _previewSession;
    QList<WidgetThemeDescriptor> _themes;
    bool _loadingThemes = false;
    QHash<QString, WidgetMediaAsset> _mediaById;
    AlertEventKind _selectedAlertKind = AlertEventKind::tiktokGift;
    bool _fadeGuideVisible = false;
    bool _runtimeTestDataActive = false;
    bool _applyingTheme = false;

    WidgetThemeConfig _persistedTheme;
    std::unique_ptr<ScheduledTimer> _settingsTimer;
    std::unique_ptr<ScheduledTimer> _appearanceTimer;
    std::unique_ptr<ScheduledTimer> _zoomTimer;
    std::unique_ptr<ScheduledTimer> _fadeGuideTimer;
    bool _settingsDirty = false;
    bool _appearanceDirty = false;
    bool _zoomDirty = false;
    int _settingsGeneration = 0;
    int _appearanceGeneration = 0;
    int _zoomGeneration = 0;
    int _testDataGeneration = 0;
    int _previewGeneration = 0;
    std::unique_ptr<AsyncWriteQueue> _settingsQueue;
    std::unique_ptr<AsyncWriteQueue> _appearanceQueue;
    std::unique_ptr<AsyncWriteQueue> _zoomQueue;
    bool _disposed = false;
    bool _flushing = false;
    LifetimeGuard _lifetime;
};

// A theme's chat settings (the four switches and the message layout) that
// choosing it applies to a chat widget; empty for a theme without any.
Json widgetThemeChatSettingsPreset(const WidgetThemeDescriptor &descriptor);
// The font families an installed theme package asks for.
QStringList widgetThemeFontFamilies(const WidgetThemeDescriptor &descriptor);
