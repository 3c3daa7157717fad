/*
 * Shows one page at a time, the instance list or one detail page, which build() picks from
 * _openedInstanceId and from what the facade still knows. Callbacks of the list page start
 * coroutines that ask a dialog and then call the facade, whose changed signal leads back to
 * build(). Coroutines that use the screen after an await take a token from _lifetime beforehand
 * and stop once it has ended, so a screen closed during a dialog is not touched afterwards.
 */
#include "features/widgets/presentation/widgets_screen.h"

#include "features/widgets/application/widget_studio_facade.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/presentation/pages/widgets_page.h"
#include "features/widgets/presentation/widget_catalog_icon.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

// Drops the instance a studio call returns, so that duplicate() fits the void task runAction()
// takes; a failure still passes through.
QCoro::Task<void> awaitStudioInstance(QCoro::Task<WidgetInstance> task) { co_await task; }

} // namespace

WidgetsScreen::WidgetsScreen(WidgetStudioContext context, WidgetStudioFacade &facade, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _facade(facade), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("widgets-screen"));
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&_facade, &WidgetStudioFacade::changed, this, &WidgetsScreen::build);
    build();
}

// Ends the tokens while the members still exist; a coroutine that resumes later sees this and
// returns before reading them.
WidgetsScreen::~WidgetsScreen() { _lifetime.dispose(); }

WidgetsPage *WidgetsScreen::page() const { return _page.data(); }

WidgetDetailHost *WidgetsScreen::detailHost() const { return _host.data(); }

void WidgetsScreen::refresh()
{
    // The core notifies often; only a changed runtime status changes the list.
    const WidgetRuntimeStatus status = _facade.runtimeStatus();
    // _drawnStatus is empty until a list has been drawn and is written only with a list. While a
    // detail page is open, a changed status leads to build(), which returns at once because the
    // host already shows that instance.
    if (_drawnStatus && status == *_drawnStatus)
        return;
    build();
}

void WidgetsScreen::showPage(QWidget *page)
{
    if (_current) {
        _layout->removeWidget(_current);
        _current->hide();
        // Deleted later, not at once: the swap can start inside a callback of the page being
        // replaced, such as the detail host's closing callback below.
        _current->deleteLater();
    }
    _current = page;
    _layout->addWidget(page);
    page->show();
}

void WidgetsScreen::build()
{
    if (_openedInstanceId) {
        const QString id = *_openedInstanceId;
        if (const std::optional<WidgetInstance> instance = _facade.findById(id)) {
            // A facade change keeps the host that is already open; a new one would lose whatever
            // state the page holds.
            if (_host && _host->instanceId() == id)
                return;
            // The callback keeps a token and its own id: once the screen is gone or another
            // instance is open, it changes nothing.
            auto *host = new WidgetDetailHost(_context, _facade, *instance, [this, id, alive = _lifetime.token()] {
                if (alive && _openedInstanceId == id) {
                    _openedInstanceId.reset();
                    build();
                }
            });
            _host = host;
            _page = nullptr;
            showPage(host);
            return;
        }
        // The opened instance is gone: the list now, and no detail after this frame.
        QTimer::singleShot(0, this, [this, id] {
            if (_openedInstanceId == id) {
                _openedInstanceId.reset();
                build();
            }
        });
    }
    WidgetsPage::Actions actions;
    actions.onAdd = [this] { addWidget(); };
    actions.onMediaLibrary = [this] { openMediaLibrary(); };
    actions.onOpen = [this](const QString &id) { openDetail(id); };
    actions.onMore = [this](const QString &id) { showInstanceActions(id); };
    _drawnStatus = _facade.runtimeStatus();
    auto *page = new WidgetsPage(_context, _facade.instances(), _facade.definitions(), *_drawnStatus,
                                 std::move(actions));
    _page = page;
    _host = nullptr;
    showPage(page);
}

void WidgetsScreen::openDetail(const QString &instanceId)
{
    if (!_facade.findById(instanceId))
        return;
    _openedInstanceId = instanceId;
    build();
}

QCoro::Task<bool> WidgetsScreen::runAction(QCoro::Task<void> action, QString successKey)
{
    return runWidgetStudioAction(_context, _lifetime.token(), std::move(action), std::move(successKey));
}

QCoro::Task<void> WidgetsScreen::addWidget()
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<QString> type = co_await _context.dialogs.chooseWidgetType(this, _facade.definitions());
    if (!alive || !type)
        co_return;
    // Read again after the dialog; a type that is no longer among the definitions creates nothing.
    for (const WidgetDefinition &definition : _facade.definitions()) {
        if (definition.type() == *type) {
            co_await runAction(createWidget(definition), QStringLiteral("widgets.feedback.created"));
            co_return;
        }
    }
}

// Takes the definition by value, because its type is still read after the facade call, when a
// reference into a list might no longer hold.
QCoro::Task<void> WidgetsScreen::createWidget(WidgetDefinition definition)
{
    const LifetimeToken alive = _lifetime.token();
    const WidgetInstance created =
        co_await _facade.create(widgetCatalogName(definition, _context.translator), definition.type());
    if (!alive)
        co_return;
    // The accent is stored before openDetail(), because the detail host is built from the instance
    // as the facade holds it then.
    if (definition.type() == QLatin1String("alerts") && settingsAs<AlertWidgetSettings>(created.settings())) {
        co_await storeAlertAccent(created.id());
        if (!alive)
            co_return;
    }
    openDetail(created.id());
}

QCoro::Task<void> WidgetsScreen::storeAlertAccent(QString instanceId)
{
    const std::optional<WidgetInstance> instance = _facade.findById(instanceId);
    const auto *alerts = instance ? settingsAs<AlertWidgetSettings>(instance->settings()) : nullptr;
    if (!alerts)
        co_return;
    const QString accent = cssHexColor(_context.theme.accent());
    // The settings are replaced as a whole, so the other rule values, the configured kinds and the
    // last styled kind are carried over; otherwise this update would lose them.
    QList<AlertRuleSettings> rules;
    for (const AlertRuleSettings &rule : alerts->rules())
        rules.append(rule.copyWith({.accentColor = accent}));
    const auto settings =
        std::make_shared<const AlertWidgetSettings>(rules, alerts->configuredKinds(), alerts->lastStyledKind());
    co_await _facade.updateSettings(instanceId, settings);
}

QCoro::Task<void> WidgetsScreen::openMediaLibrary()
{
    co_await _context.dialogs.openMediaLibrary(this, std::nullopt, std::nullopt);
}

QCoro::Task<void> WidgetsScreen::showInstanceActions(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<WidgetInstance> instance = _facade.findById(instanceId);
    if (!instance)
        co_return;
    // Available means that the instance says so and its type is still among the definitions. The
    // duplicate branch tests the result again, so that answer does nothing for an unavailable
    // instance.
    bool available = instance->isAvailable();
    if (available) {
        available = false;
        for (const WidgetDefinition &definition : _facade.definitions())
            available = available || definition.type() == instance->widgetType();
    }
    const std::optional<QString> answer =
        co_await _context.dialogs.chooseInstanceAction(this, available, instance->name());
    if (!alive || !answer)
        co_return;
    if (*answer == QLatin1String("copy")) {
        co_await runAction(copyAddress(instanceId), QStringLiteral("widgets.feedback.copied"));
    } else if (*answer == QLatin1String("rename")) {
        const std::optional<QString> name = co_await _context.dialogs.askWidgetName(this, instance->name());
        if (alive && name)
            co_await runAction(renameInstance(instanceId, *name), QStringLiteral("widgets.feedback.renamed"));
    } else if (*answer == QLatin1String("duplicate") && available) {
        const QString suffix = _context.text("widgets.actions.copySuffix");
        co_await runAction(awaitStudioInstance(_facade.duplicate(instanceId, suffix)),
                           QStringLiteral("widgets.feedback.duplicated"));
    } else if (*answer == QLatin1String("delete")) {
        co_await deleteInstance(instanceId, instance->name());
    }
}

QCoro::Task<void> WidgetsScreen::copyAddress(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    const QUrl address = co_await _facade.browserSourceUrl(instanceId);
    // Fully encoded, so a space in the path reaches the clipboard as %20. The clipboard function
    // may be unset.
    if (alive && _context.copyToClipboard)
        _context.copyToClipboard(address.toString(QUrl::FullyEncoded));
}

QCoro::Task<void> WidgetsScreen::renameInstance(QString instanceId, QString name)
{
    co_await _facade.rename(instanceId, name.trimmed());
}

QCoro::Task<void> WidgetsScreen::deleteInstance(QString instanceId, QString name)
{
    const LifetimeToken alive = _lifetime.token();
    WidgetStudioDialogs::Confirmation question{.title = _context.text("widgets.delete.title", {{QStringLiteral("name"), name}}),
               .message = _context.text("widgets.delete.message"),
               .confirmLabel = _context.text("widgets.actions.delete"),
               .cancelLabel = _context.text("widgets.actions.cancel"),
               .icon = QStringLiteral("assets/svg/trash.svg")};
    const bool confirmed = co_await _context.dialogs.confirm(this, std::move(question));
    // Nothing has been removed up to here, so declining or closing the screen leaves the instance
    // in place.
    if (!alive || !confirmed)
        co_return;
    co_await runAction(_facade.remove(instanceId), QStringLiteral("widgets.feedback.deleted"));
}

#include "moc_widgets_screen.cpp"
