/*
 * Shows the live preview of one widget session as a card and keeps it in step with that session.
 * The panel's constructor builds the fixed parts once: a header, an area of stacked layers and a
 * box below. What varies goes through refresh(), called by the session's changed signal and by
 * setOptions(); it reads the session anew, hands the reload generation to the canvas and has the
 * lower box rebuilt. Clicks on the header and sample buttons only call the session, and the panel
 * itself changes when the signal comes. The session is used without a null check, so it must
 * exist.
 */
#include "features/widgets/presentation/widgets/widget_preview_panel.h"

#include "features/widgets/presentation/widgets/widget_preview_canvas.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

// Names are matched exactly and an unknown or empty one gets the general widget icon: "likes"
// gives heart.svg, "other" gives widgets.svg. The table is built once, on the first call.
QString WidgetPreviewFixtureIcon::resolve(const QString &iconName)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("message"), QStringLiteral("assets/svg/chat.svg")},
        {QStringLiteral("gift"), QStringLiteral("assets/svg/gift.svg")},
        {QStringLiteral("follow"), QStringLiteral("assets/svg/user-add.svg")},
        {QStringLiteral("subscription"), QStringLiteral("assets/svg/star.svg")},
        {QStringLiteral("likes"), QStringLiteral("assets/svg/heart.svg")},
    };
    return icons.value(iconName, QStringLiteral("assets/svg/widgets.svg"));
}

namespace {

// The soft box behind a status icon.
class PreviewStatusIconBox final : public QWidget {
public:
    PreviewStatusIconBox(LumoraThemeScope &theme, const QString &asset) : _theme(theme)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(new LumoraSvgIcon(asset, 24, theme.palette().textMuted));
    }

protected:
    // The fill colour is read from the theme at each paint, not kept, and the size follows the
    // icon plus 12 px of margin on each side.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, _theme.palette().surfaceHover);
    }

private:
    LumoraThemeScope &_theme;
};

// A cover over the preview area in the surface colour at 96 %.
class PreviewErrorCover final : public QWidget {
public:
    explicit PreviewErrorCover(LumoraThemeScope &theme) : _theme(theme) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor fill = _theme.palette().surface;
        fill.setAlphaF(0.96f);
        painter.fillRect(rect(), fill);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

// The equal stretches above and below keep the icon and text in the middle whatever the height.
// The icon box is aligned on its own, as the layout would otherwise stretch it over the full
// width.
WidgetPreviewStatusMessage::WidgetPreviewStatusMessage(LumoraThemeScope &theme, const QString &iconAsset,
                                                       const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new PreviewStatusIconBox(theme, iconAsset), 0, Qt::AlignHCenter);
    auto *label = new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                 LumoraTextColor::primary);
    label->setWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setObjectName(QStringLiteral("status-text"));
    layout->addWidget(label);
    layout->addStretch(1);
}

WidgetPreviewEventControls::WidgetPreviewEventControls(
    LumoraThemeScope &theme, const Translator &translator, const QList<WidgetPreviewSessionPort::Fixture> &fixtures,
    bool enabled, std::function<void(const WidgetPreviewSessionPort::Fixture &)> onSelected, QWidget *parent)
    : QWidget(parent)
{
    // An empty list ends in a single text line. The panel leaves out its built-in section when
    // there are no samples, so that section does not get here from the panel.
    if (fixtures.isEmpty()) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LumoraText(theme, translator.text(QStringLiteral("widgets.preview.noEvents")),
                                         [](const LumoraTextTheme &t) { return t.bodySmall; },
                                         LumoraTextColor::muted));
        return;
    }
    auto *flow = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, this);
    flow->setContentsMargins(0, 0, 0, 0);
    // One shared copy of the callback serves all the buttons. Each connection holds a reference,
    // so it outlives this constructor and goes with the last button.
    auto select = std::make_shared<std::function<void(const WidgetPreviewSessionPort::Fixture &)>>(
        std::move(onSelected));
    for (const WidgetPreviewSessionPort::Fixture &fixture : fixtures) {
        auto *button = new LumoraButton(theme, translator.text(fixture.labelKey), LumoraButtonVariant::secondary,
                                        LumoraButtonSize::small);
        button->setLeadingIcon(WidgetPreviewFixtureIcon::resolve(fixture.iconName));
        button->setObjectName(QStringLiteral("fixture-") + fixture.iconName);
        // Without a callback the buttons stay disabled even when enabled is true, so a click
        // cannot seem to work and do nothing.
        button->setEnabled(enabled && *select);
        // The sample is captured by value, because the list is only borrowed for the length of the
        // constructor and the click comes later.
        connect(button, &LumoraButton::clicked, this, [select, fixture] {
            if (*select)
                (*select)(fixture);
        });
        flow->addWidget(button);
    }
}

WidgetPreviewEventSection::WidgetPreviewEventSection(LumoraThemeScope &theme, const Translator &translator,
                                                     const std::shared_ptr<WidgetPreviewSessionPort> &session,
                                                     bool enabled, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new LumoraText(theme, translator.text(QStringLiteral("widgets.preview.testEvents")),
                                     [](const LumoraTextTheme &t) { return t.labelLarge; },
                                     LumoraTextColor::primary));
    // The click handler holds the session weakly, so these buttons do not keep it alive; a click
    // after the session has gone does nothing.
    const std::weak_ptr<WidgetPreviewSessionPort> weak = session;
    layout->addWidget(new WidgetPreviewEventControls(
        theme, translator, session->fixtures(), enabled, [weak](const WidgetPreviewSessionPort::Fixture &fixture) {
            if (const auto target = weak.lock()) {
                // An exception from the call has to end here, because this runs inside a signal
                // handler and Qt does not support exceptions leaving one.
                try {
                    target->sendFixture(fixture.eventType);
                } catch (...) {
                    // A sample the widget has no use for shows nothing.
                }
            }
        }));
}

WidgetRuntimeTestDataToggle::WidgetRuntimeTestDataToggle(LumoraThemeScope &theme, const Translator &translator,
                                                         bool value, std::function<void(bool)> onChanged,
                                                         QWidget *parent)
    : QWidget(parent)
{
    auto *toggle = new LumoraSwitch(theme);
    // The starting value is set before the signal is connected, so setting it cannot reach
    // onChanged as if the user had moved the switch.
    toggle->setValue(value);
    toggle->setObjectName(QStringLiteral("test-data-switch"));
    connect(toggle, &LumoraSwitch::changed, this, [onChanged = std::move(onChanged)](bool requested) {
        if (onChanged)
            onChanged(requested);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(new WidgetSettingRow(theme, translator.text(QStringLiteral("ui.testDataInBrowserSources_0e8d6d")),
                                           translator.text(QStringLiteral("ui.turnThisOnToCheckThePreview_c98b38")),
                                           toggle, true));
}

// Every child fills the area, in stacking order.
class WidgetPreviewPanel::Area final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Gives each child widget the whole rectangle, so the layers lie exactly over one another; the
    // cast passes over children that are not widgets. There is no layout here, so a child added
    // later gets its place only at the next resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        for (QObject *child : children())
            if (auto *widget = qobject_cast<QWidget *>(child))
                widget->setGeometry(rect());
    }
};

// The chat's top-fade guide: takes no input and fades in or out over 260 ms.
class WidgetPreviewPanel::FadeGuide final : public QWidget {
public:
    FadeGuide(LumoraThemeScope &theme, QWidget *parent)
        : QWidget(parent), _theme(theme),
          _shown(new LumoraTween(*this, theme, std::chrono::milliseconds(260), QEasingCurve::OutCubic))
    {
        // The guide is raised above the other layers, so without this it would take the clicks
        // meant for the preview or the error cover.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("fade-guide"));
    }

    // Showing and hiding set the tween's target to 1 or 0, and the opacity follows from there. The
    // extra update() is needed when only the percentage changes, since the target is then the same
    // and the tween has nothing to animate.
    void set(bool shown, int percent)
    {
        _percent = percent;
        _shown->setTarget(shown);
        update();
    }
    qreal opacity() const { return _shown->value(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A fully faded guide paints nothing. Otherwise the tween's value multiplies the tint's
        // own alpha: halfway through a fade, 0.5 x 0.72 gives 0.36.
        if (_shown->value() <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(_shown->value());
        QColor tint = _theme.palette().danger;
        tint.setAlphaF(0.72f);
        painter.fillRect(rect(), WidgetPreviewPanel::fadeGuideGradient(_percent, tint, height()));
    }

private:
    LumoraThemeScope &_theme;
    LumoraTween *_shown;
    int _percent = 0;
};

// Returns a translation key, not the text to show; refresh() translates it. The switch has no
// default, so a compiler can warn about a state that is not handled, and any such value ends at
// the "unavailable" key.
QString WidgetPreviewPanel::statusText(WidgetPreviewSessionPort::State state)
{
    switch (state) {
    case WidgetPreviewSessionPort::State::loading:
        return QStringLiteral("widgets.preview.loading");
    case WidgetPreviewSessionPort::State::ready:
        return QStringLiteral("widgets.preview.ready");
    case WidgetPreviewSessionPort::State::error:
        return QStringLiteral("widgets.preview.error");
    case WidgetPreviewSessionPort::State::unsupported:
    case WidgetPreviewSessionPort::State::disposed:
        break;
    }
    return QStringLiteral("widgets.preview.unavailable");
}

QLinearGradient WidgetPreviewPanel::fadeGuideGradient(int fadePercent, const QColor &color, qreal height)
{
    // Values out of range are pulled in rather than refused: 75 becomes 60, which at a height of
    // 320 puts the full colour from 192 px down, and -5 becomes 0, which means no fade.
    const int percent = std::clamp(fadePercent, 0, 60);
    QLinearGradient gradient(0, 0, 0, height);
    if (percent == 0) {
        gradient.setColorAt(0, color);
        gradient.setColorAt(1, color);
        return gradient;
    }
    // The same colour with alpha 0, so only the opacity changes along the fade. The end colour
    // keeps the alpha it came with.
    QColor clear = color;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(percent / 100.0, color);
    gradient.setColorAt(1, color);
    return gradient;
}

// From here on use the members for the views, session and options: the parameters have been moved
// from in the initialiser list. The widgets made without a parent get one when they are added to a
// layout or set as the card's content.
WidgetPreviewPanel::WidgetPreviewPanel(LumoraThemeScope &theme, const Translator &translator, Clock &clock,
                                       WidgetPreviewWebViews webViews,
                                       std::shared_ptr<WidgetPreviewSessionPort> session, Options options,
                                       QWidget *parent)
    : QWidget(parent), _theme(theme), _translator(translator), _clock(clock), _webViews(std::move(webViews)),
      _session(std::move(session)), _options(std::move(options))
{
    setObjectName(QStringLiteral("widget-preview-panel"));
    auto *card = new LumoraCard(theme);
    card->setPadding(QMarginsF(0, 0, 0, 0));
    card->setClipBehavior(LumoraClipBehavior::antiAlias);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    auto *header = new QWidget;
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new LumoraText(theme, translator.text(QStringLiteral("widgets.preview.title")),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    _state = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                            LumoraTextColor::muted);
    _state->setObjectName(QStringLiteral("preview-state"));
    titles->addWidget(_state);
    headerLayout->addLayout(titles, 1);
    _reload = new LumoraButton(theme, translator.text(QStringLiteral("widgets.preview.reload")),
                               LumoraButtonVariant::ghost, LumoraButtonSize::small);
    _reload->setLeadingIcon(QStringLiteral("assets/svg/reload.svg"));
    _reload->setObjectName(QStringLiteral("preview-reload"));
    _reset = new LumoraButton(theme, translator.text(QStringLiteral("widgets.preview.reset")),
                              LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _reset->setLeadingIcon(QStringLiteral("assets/svg/reset.svg"));
    _reset->setObjectName(QStringLiteral("preview-reset"));
    headerLayout->addWidget(_reload);
    headerLayout->addWidget(_reset);
    // The handlers read _session at the time of the click. The panel does not replace it after
    // construction, so the buttons and the signal connection stay with the same session.
    connect(_reload, &LumoraButton::clicked, this, [this] { _session->reload(); });
    connect(_reset, &LumoraButton::clicked, this, [this] { _session->reset(); });
    columnLayout->addWidget(header);

    columnLayout->addWidget(new LumoraDividerLine(theme, Qt::Horizontal));
    _area = new Area;
    _area->setFixedHeight(previewHeight);
    // This choice is made once. An unsupported session gets a message and no canvas, so _canvas
    // stays null and later code must check it; refresh() does not swap one for the other.
    if (_session->state() == WidgetPreviewSessionPort::State::unsupported) {
        _unsupported = new WidgetPreviewStatusMessage(theme, QStringLiteral("assets/svg/blocked.svg"),
                                                      translator.text(QStringLiteral("widgets.preview.unsupported")),
                                                      _area);
    } else {
        _canvas = new WidgetPreviewCanvas(theme, translator, clock, _webViews, _session,
                                          _session->reloadGeneration(), _area);
    }
    // Created after the canvas, so it lies above it. The message takes all the spare height and
    // the reason keeps its own below it.
    _errorCover = new PreviewErrorCover(theme);
    _errorCover->setParent(_area);
    auto *coverLayout = new QVBoxLayout(_errorCover);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    coverLayout->addWidget(new WidgetPreviewStatusMessage(theme, QStringLiteral("assets/svg/error.svg"),
                                                          translator.text(QStringLiteral("widgets.preview.error"))),
                           1);
    _errorReason = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                  LumoraTextColor::muted);
    _errorReason->setObjectName(QStringLiteral("error-reason"));
    _errorReason->setWrap(true);
    _errorReason->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _errorReason->setContentsMargins(24, 0, 24, 24);
    coverLayout->addWidget(_errorReason);
    _errorCover->setObjectName(QStringLiteral("preview-error-cover"));
    _fadeGuide = new FadeGuide(theme, _area);
    columnLayout->addWidget(_area);
    columnLayout->addWidget(new LumoraDividerLine(theme, Qt::Horizontal));

    _partsBox = new QWidget;
    _partsLayout = new QVBoxLayout(_partsBox);
    _partsLayout->setContentsMargins(16, 16, 16, 16);
    _partsLayout->setSpacing(0);
    columnLayout->addWidget(_partsBox);
    card->setContent(column);

    // Connected and refreshed last, because refresh() uses nearly every widget made above. This
    // first call also fills in the state text, the button states and the lower box, which are
    // still empty.
    connect(_session.get(), &WidgetPreviewSessionPort::changed, this, &WidgetPreviewPanel::refresh);
    refresh();
}

WidgetPreviewPanel::~WidgetPreviewPanel() = default;

// Defined here because the header only declares the nested class, and turning its pointer into a
// QWidget pointer needs the full definition.
QWidget *WidgetPreviewPanel::fadeGuide() const { return _fadeGuide; }

qreal WidgetPreviewPanel::fadeGuideOpacity() const { return _fadeGuide->opacity(); }

// Replaces the options as a whole, so a field left out by the caller goes back to its default. The
// lower parts are rebuilt even if the builders are the same.
void WidgetPreviewPanel::setOptions(Options options)
{
    _options = std::move(options);
    refresh();
}

// Can be called at any time and as often as needed, as it takes everything from the session and
// the options. It does rebuild the lower parts each time, so pointers from eventsPart() and
// footerPart() do not last beyond it.
void WidgetPreviewPanel::refresh()
{
    const WidgetPreviewSessionPort::State state = _session->state();
    const bool ready = state == WidgetPreviewSessionPort::State::ready;
    _state->setText(_translator.text(statusText(state)));
    // Reload stays available after an error, so the user can try again, while reset needs a page
    // that is ready.
    _reload->setEnabled(state != WidgetPreviewSessionPort::State::unsupported);
    _reset->setEnabled(ready);
    // Passing the same session and generation leaves the canvas running, so an ordinary state
    // change does not restart the page; only a new reload generation does.
    if (_canvas)
        _canvas->setInputs(_session, _session->reloadGeneration());
    _errorCover->setVisible(state == WidgetPreviewSessionPort::State::error);
    const std::optional<QString> reason = _session->failureReason();
    _errorReason->setText(reason.value_or(QString()));
    // Hidden without a reason, so that its margins take no room under the error message.
    _errorReason->setVisible(reason.has_value());
    // The order of the two raise() calls sets the stacking: the cover over the canvas, then the
    // fade guide over the cover.
    _errorCover->raise();
    _fadeGuide->set(_options.showFadeGuide, _options.fadePercent);
    _fadeGuide->raise();
    rebuildParts();
}

void WidgetPreviewPanel::rebuildParts()
{
    // The old parts are hidden at once but deleted later. If the session signals a change during a
    // sample button's click, that button is among the widgets replaced here, and deleting it
    // directly would pull it away under its own handler.
    for (QWidget *old : {_events, _footer, _partsDivider})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    _events = nullptr;
    _footer = nullptr;
    _partsDivider = nullptr;
    // Deleting a layout item does not delete its widget, which is already due for deletion above.
    // The spacers have to go too, or each rebuild would add another 32 px between the parts.
    while (QLayoutItem *item = _partsLayout->takeAt(0))
        delete item;

    const bool ready = _session->state() == WidgetPreviewSessionPort::State::ready;
    // The caller's builder comes first. If there is none, or it returns null, the built-in section
    // is used, provided showEvents is set and the session has samples. It is built with the
    // present ready state, so its buttons become usable through the rebuild that follows a state
    // change.
    if (_options.eventsBuilder)
        _events = _options.eventsBuilder(_session);
    if (!_events && _options.showEvents && !_session->fixtures().isEmpty())
        _events = new WidgetPreviewEventSection(_theme, _translator, _session, ready);
    if (_options.footerBuilder)
        _footer = _options.footerBuilder(_session);
    if (_events)
        _partsLayout->addWidget(_events);
    // The divider needs a part on both sides: 16 px, the line, 16 px. With a single part
    // _partsDivider stays null, which is what hasPartsDivider() reports.
    if (_events && _footer) {
        _partsLayout->addSpacing(16);
        _partsDivider = new LumoraDividerLine(_theme, Qt::Horizontal);
        _partsLayout->addWidget(_partsDivider);
        _partsLayout->addSpacing(16);
    }
    if (_footer)
        _partsLayout->addWidget(_footer);
    // With neither part the whole box is hidden, since its 16 px margins would otherwise leave an
    // empty strip at the foot of the card.
    _partsBox->setVisible(_events || _footer);
}

#include "moc_widget_preview_panel.cpp"
