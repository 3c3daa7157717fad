/*
 * Keeps one of two things in the preview column: a loading card while the controller has no
 * preview session, or a preview panel bound to the current one. A changed session goes to rebuild,
 * which swaps the widget. Changed settings, alert kind, fade guide or test data go to
 * updatePanelOptions, which leaves the panel in place and hands it a full new set of options. The
 * context and the controller are held by reference and captured by the option builders, so both
 * must outlive the host and its panel.
 */
#include "features/widgets/presentation/widgets/widget_detail_preview_host.h"

#include "features/widgets/application/widget_preview_session_port.h"
#include "features/widgets/domain/alert_widget_settings.h"
#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/widget_preview_panel.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QVBoxLayout>

AlertPreviewControls::AlertPreviewControls(const WidgetStudioContext &context, bool enabled,
                                           std::function<void()> onTest, QWidget *parent)
    : QWidget(parent),
      _button(new LumoraButton(context.theme, context.text("ui.testSelectedAlert_3231e4"),
                               LumoraButtonVariant::secondary))
{
    _button->setLeadingIcon(QStringLiteral("assets/svg/play.svg"));
    _button->setObjectName(QStringLiteral("test-alert"));
    // Has to come before the connect below, which moves onTest away; after the move this check
    // could see an empty function and leave the button disabled.
    _button->setEnabled(enabled && static_cast<bool>(onTest));
    connect(_button, &LumoraButton::clicked, this, [onTest = std::move(onTest)] {
        if (onTest)
            onTest();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_button, 0, Qt::AlignLeft);
}

WidgetDetailLoadingPreview::WidgetDetailLoadingPreview(const WidgetStudioContext &context, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widget-detail-loading-preview"));
    auto *card = new LumoraCard(context.theme);
    // The card gives up its own padding so that the divider can run from edge to edge; the header
    // brings its 16 px margins itself.
    card->setPadding(QMarginsF(0, 0, 0, 0));
    card->setFixedHeight(384);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(2);
    headerLayout->addWidget(new LumoraText(context.theme, context.text("widgets.preview.title"),
                                           [](const LumoraTextTheme &t) { return t.titleSmall; },
                                           LumoraTextColor::primary));
    headerLayout->addWidget(new LumoraText(context.theme, context.text("ui.preparingPreview_312e7b"),
                                           [](const LumoraTextTheme &t) { return t.bodySmall; },
                                           LumoraTextColor::muted));
    column->addWidget(header);
    column->addWidget(new LumoraDividerLine(context.theme, Qt::Horizontal));
    // Equal stretches above and below the spinner share the free height, so it sits in the middle
    // of the area under the divider, not of the whole card.
    column->addStretch(1);
    column->addWidget(new LumoraSpinner(context.theme, 28, 3), 0, Qt::AlignCenter);
    column->addStretch(1);
    card->setContent(content);
}

WidgetDetailPreviewHost::WidgetDetailPreviewHost(const WidgetStudioContext &context,
                                                 WidgetDetailController &controller, QWidget *parent)
    : QWidget(parent), _context(context), _controller(controller), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("widget-detail-preview"));
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&_controller, &WidgetDetailController::previewSessionChanged, this, &WidgetDetailPreviewHost::rebuild);
    // The list compiles only because these signals have the same signature; one with other
    // arguments needs its own connect.
    for (auto signal : {&WidgetDetailController::settingsChanged, &WidgetDetailController::selectedAlertKindChanged,
                        &WidgetDetailController::fadeGuideChanged, &WidgetDetailController::runtimeTestDataChanged})
        connect(&_controller, signal, this, &WidgetDetailPreviewHost::updatePanelOptions);
    // The signals report later changes only, so the state at construction is shown here.
    rebuild();
}

void WidgetDetailPreviewHost::rebuild()
{
    const auto &session = _controller.previewSession();
    // A repeated signal for the session on display keeps its panel. Without a session this never
    // returns early, so a second null session replaces the loading card with a new one.
    if (session && session.get() == _shownSession && _panel)
        return;
    // deleteLater keeps the old widget alive until control is back in the event loop, in case the
    // change began in one of its own handlers. Until then it is hidden and out of the layout, so
    // it never shows beside its successor.
    for (QWidget *old : {static_cast<QWidget *>(_panel), _loading})
        if (old) {
            _layout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    _panel = nullptr;
    _loading = nullptr;
    _shownSession = session.get();
    if (!session) {
        _loading = new WidgetDetailLoadingPreview(_context);
        _layout->addWidget(_loading);
        return;
    }
    _panel = new WidgetPreviewPanel(_context.theme, _context.translator, _context.clock, _context.webViews, session, {});
    _layout->addWidget(_panel);
    // Must follow the assignment of _panel, since updatePanelOptions does nothing without a panel.
    // Changes that arrived during loading are picked up here.
    updatePanelOptions();
}

void WidgetDetailPreviewHost::updatePanelOptions()
{
    if (!_panel)
        return;
    WidgetDetailController *controller = &_controller;
    const WidgetStudioContext *context = &_context;
    const QString type = _controller.widgetType();
    // Starts from the defaults on each call, so a builder that no longer applies is dropped rather
    // than left over from the previous options.
    WidgetPreviewPanel::Options options;
    if (type == QLatin1String("alerts")) {
        options.eventsBuilder = [controller, context](const std::shared_ptr<WidgetPreviewSessionPort> &session) {
            // Read when the builder runs, not when the options are set, so the button reflects the
            // settings and the session state of that moment. The order of the tests matters: the
            // settings pointer is checked before it is used, and ruleFor is asked only about a
            // kind that is configured.
            const auto *alerts = settingsAs<AlertWidgetSettings>(controller->settings());
            const AlertEventKind kind = controller->selectedAlertKind();
            const bool enabled = session->state() == WidgetPreviewSessionPort::State::ready && alerts &&
                                 alerts->configuredKinds().contains(kind) && alerts->ruleFor(kind).enabled;
            return new AlertPreviewControls(*context, enabled, [controller] { controller->testSelectedAlert(); });
        };
    }
    if (_controller.supportsPersistentTestData()) {
        options.footerBuilder = [controller, context](const std::shared_ptr<WidgetPreviewSessionPort> &) {
            return new WidgetRuntimeTestDataToggle(context->theme, context->translator,
                                                   controller->runtimeTestDataActive(), [controller](bool on) {
                                                       if (on)
                                                           controller->loadRuntimeTestData();
                                                       else
                                                           controller->clearRuntimeTestData();
                                                   });
        };
    }
    options.showEvents = type == QLatin1String("chat");
    options.showFadeGuide = _controller.isFadeGuideVisible();
    const auto *chat = settingsAs<ChatWidgetSettings>(_controller.settings());
    options.fadePercent = chat ? chat->values().topFadePercent : 0;
    _panel->setOptions(std::move(options));
}

#include "moc_widget_detail_preview_host.cpp"
