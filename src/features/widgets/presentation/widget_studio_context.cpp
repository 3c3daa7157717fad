/*
 * Looks up the studio's texts and turns the outcome of an action into a toast.
 * runWidgetStudioAction awaits the work, keeps its exception from reaching the caller and leaves
 * the choice of failure toast to reportWidgetStudioFailure.
 */
#include "features/widgets/presentation/widget_studio_context.h"

#include "core/common/lifetime_guard.h"
#include "core/config/widget_web_configuration.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"

QString WidgetStudioContext::text(const char *key) const { return translator.text(QString::fromLatin1(key)); }

QString WidgetStudioContext::text(const char *key, const QHash<QString, QString> &arguments) const
{
    return translator.text(QString::fromLatin1(key), arguments);
}

void reportWidgetStudioFailure(const WidgetStudioContext &context, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WidgetWebConfigurationException &) {
        context.toasts.error(context.text("widgets.feedback.widgetWebNotConfigured"));
    } catch (...) {
        context.toasts.error(context.text("widgets.feedback.error"));
    }
}

QCoro::Task<bool> runWidgetStudioAction(const WidgetStudioContext &context, LifetimeToken shown,
                                        QCoro::Task<void> action, QString successKey)
{
    // The context is held by reference across this wait, so it must outlive the action. The shown
    // token is tested only afterwards, because the view can go away meanwhile; the result is
    // returned either way.
    try {
        co_await action;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (shown)
            reportWidgetStudioFailure(context, error);
        co_return false;
    }
    if (shown)
        context.toasts.success(context.translator.text(successKey));
    co_return true;
}
