#pragma once

#include "core/common/lifetime_guard.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/presentation/widget_studio_context.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QVBoxLayout;
class WidgetDetailHost;
class WidgetStudioFacade;
class WidgetsPage;

// The Widgets section of the home screen: the instance list, or the detail
// page of the one instance opened from it. Every change goes through the
// studio facade, whose notifications redraw the list; every result of an
// awaited step is dropped once the section is gone.
class WidgetsScreen final : public QWidget {
    Q_OBJECT

public:
    WidgetsScreen(WidgetStudioContext context, WidgetStudioFacade &facade, QWidget *parent = nullptr);
    ~WidgetsScreen() override;

    const std::optional<QString> &openedInstanceId() const { return _openedInstanceId; }
    WidgetsPage *page() const;
    WidgetDetailHost *detailHost() const;

    // Draws the list again when the runtime's status changed (it has no
    // notification of its own).
    Q_INVOKABLE void refresh();
    void openDetail(const QString &instanceId);

    QCoro::Task<void> addWidget();
    QCoro::Task<void> openMediaLibrary();
    QCoro::Task<void> showInstanceActions(QString instanceId);

private:
    void build();
    void showPage(QWidget *page);
    QCoro::Task<bool> runAction(QCoro::Task<void> action, QString successKey);
    QCoro::Task<void> createWidget(WidgetDefinition definition);
    QCoro::Task<void> storeAlertAccent(QString instanceId);
    QCoro::Task<void> copyAddress(QString instanceId);
    QCoro::Task<void> renameInstance(QString instanceId, QString name);
    QCoro::Task<void> deleteInstance(QString instanceId, QString name);

    WidgetStudioContext _context;
    WidgetStudioFacade &_facade;
    std::optional<QString> _openedInstanceId;
    std::optional<WidgetRuntimeStatus> _drawnStatus;
    QVBoxLayout *_layout;
    QPointer<QWidget> _current;
    QPointer<WidgetsPage> _page;
    QPointer<WidgetDetailHost> _host;
    LifetimeGuard _lifetime;
};
