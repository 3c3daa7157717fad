#pragma once

#include "core/common/lifetime_guard.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_media_asset.h"
#include "features/widgets/domain/widget_theme_descriptor.h"
#include "features/widgets/presentation/widget_studio_context.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>

class WidgetDetailController;
class WidgetDetailPage;
class WidgetDetailPreviewHost;
class WidgetDetailSettingsHost;
class WidgetStudioFacade;

// Owns the detail controller of one opened instance and carries out what
// needs a dialog, the clipboard or a file: rename, copy the address,
// duplicate, delete, theme packages, media picks, and closing with every
// pending change stored first. Going away without closing still stores
// them (the controller's dispose).
class WidgetDetailHost final : public QWidget {
    Q_OBJECT

public:
    WidgetDetailHost(WidgetStudioContext context, WidgetStudioFacade &facade, const WidgetInstance &instance,
                     std::function<void()> onClose, QWidget *parent = nullptr);
    ~WidgetDetailHost() override;

    QString instanceId() const { return _instanceId; }
    WidgetDetailController &controller() const { return *_controller; }
    WidgetDetailPage *page() const { return _page; }
    WidgetDetailPreviewHost *previewHost() const { return _previewHost; }
    bool isClosing() const { return _closing; }

    QCoro::Task<void> close();
    QCoro::Task<void> rename();
    QCoro::Task<void> copyAddress();
    QCoro::Task<void> showMore();
    QCoro::Task<void> deleteInstance();
    QCoro::Task<void> importTheme();
    QCoro::Task<void> exportThemeTemplate();
    QCoro::Task<void> deleteImportedTheme(WidgetThemeDescriptor descriptor);
    QCoro::Task<std::optional<QString>> pickMedia(WidgetMediaKind kind, std::optional<QString> selectedAssetId);

private:
    bool isAvailable() const;
    QCoro::Task<void> copyAddressAction();

    WidgetStudioContext _context;
    WidgetStudioFacade &_facade;
    QString _instanceId;
    std::function<void()> _onClose;
    WidgetDetailController *_controller;
    WidgetDetailPage *_page = nullptr;
    WidgetDetailPreviewHost *_previewHost = nullptr;
    WidgetDetailSettingsHost *_settingsHost = nullptr;
    bool _closing = false;
    LifetimeGuard _lifetime;
};
