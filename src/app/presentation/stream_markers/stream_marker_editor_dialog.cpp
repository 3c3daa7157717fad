/*
 * Lets the user shift a captured stream moment by some seconds, describe it, and store it as a new
 * or changed marker. The slider and the step buttons all end in one setter that limits the shift
 * and redraws the clock, the badge and the platform previews from it. The session is loaded in the
 * background first, and the previews depend on it. The dialog functions put the view in a dialog
 * shell, keep the footer buttons in step through the view's state signal, and hand the stored
 * marker back once the dialog has closed.
 */
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"

#include "app/presentation/stream_markers/stream_marker_timestamp_chip.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/common/lumora_exception.h"
#include "features/stream_markers/presentation/stream_marker_format.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Limits what can be typed into the description field.
constexpr int markerDescriptionMaxLength = 500;

QColor markerWarningColor(const LumoraTheme &theme) { return theme.palette().warning; }

// The moment card: a softly filled, bordered box.
class StreamMarkerMomentCard final : public QWidget {
public:
    explicit StreamMarkerMomentCard(LumoraThemeScope &theme) : _theme(theme)
    {
        // The colours and the radius are read anew in each paint, so a repaint is all that a theme
        // change needs.
        QObject::connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = _theme.components().cardRadius;
        painter.setPen(QPen(_theme.palette().border, 1));
        painter.setBrush(withAlpha(_theme.accent(), 0.06));
        // A pen 1 wide is centred on its path, so the path is moved in by half a pixel. On a card
        // 100 wide it runs from 0.5 to 99.5 and the border covers 0 to 100; without this its outer
        // half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    LumoraThemeScope &_theme;
};

// Brings a shift beyond either limit to that limit, with the same reach backward and forward. The
// constructor and the setter both go through here.
double clampAdjustment(double seconds)
{
    return std::clamp(seconds, -StreamMarkerEditorView::adjustmentLimitSeconds,
                      StreamMarkerEditorView::adjustmentLimitSeconds);
}

} // namespace

// With an existing marker its own capture time and session id win, and the two arguments are
// ignored. Both members read `existing` before `_existing` moves it away. Members are initialised
// in the order the class declares them, so `_existing` has to stay declared after them.
StreamMarkerEditorView::StreamMarkerEditorView(const HistoryDialogContext &context, DesktopCoreFacade &core,
                                               UtcTime capturedAt, QString sessionId,
                                               std::optional<StreamMarker> existing, QWidget *parent)
    : QWidget(parent), _context(context), _core(&core), _capturedAt(existing ? existing->capturedAt() : capturedAt),
      _sessionId(existing ? existing->sessionId() : std::move(sessionId)), _existing(std::move(existing))
{
    if (_existing) {
        // Whole seconds, the fraction cut towards zero.
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(_existing->adjustment()).count();
        // A stored shift of -1.9 seconds opens as -1, and one beyond the limit opens at the limit.
        // Saving sends this value, not the stored one.
        _adjustmentValue = clampAdjustment(static_cast<double>(whole));
    }
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // refresh() picks the page by index: 0 is the spinner and 1 the editor, so the two must be
    // added in this order.
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new LumoraSpinner(theme, 24, 2), 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *card = new StreamMarkerMomentCard(theme);
    _momentCard = card;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 12, 14, 12);
    cardColumn->setSpacing(10);
    auto *momentRow = new QHBoxLayout;
    momentRow->setSpacing(10);
    _markedClock = new LumoraText(
        theme, QString(),
        [](const LumoraTextTheme &t) {
            LumoraTextStyle style = t.headlineSmall.withWeight(800);
            return style;
        },
        LumoraTextColor::primary);
    _badge = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); },
                            LumoraTextColor::accent);
    momentRow->addWidget(_markedClock);
    momentRow->addWidget(_badge, 0, Qt::AlignVCenter);
    momentRow->addStretch(1);
    cardColumn->addLayout(momentRow);
    _chipRow = new QWidget;
    // refresh() reaches this layout through the row's layout() to add the chips.
    new LumoraWrapLayout(Qt::AlignLeft, 6, 6, _chipRow);
    cardColumn->addWidget(_chipRow);
    _noPreview = new LumoraText(theme, context.text("ui.noPlatformWithAReliableMediaStart_02a482"),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _noPreview->setWrap(true);
    cardColumn->addWidget(_noPreview);
    column->addWidget(card);

    auto *adjustmentTitle = new LumoraText(theme, context.text("ui.fineAdjustment_b11633"),
                                           [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(700); },
                                           LumoraTextColor::primary);
    column->addWidget(adjustmentTitle);
    auto *hint = new LumoraText(theme, context.text("ui.moveUpTo10MinutesBackwardOr_405c35"),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    hint->setWrap(true);
    column->addWidget(hint);

    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(10);
    const auto small = [](const LumoraTextTheme &t) { return t.labelSmall; };
    // `unit` is the name of the placeholder in the translated text, not a word to show: a call
    // with "seconds", the minus sign and 15 fills `sign` with the minus sign and `seconds` with
    // "15". The reference to the context is used only while the constructor runs.
    const auto nudge = [&context](const char *key, const char *unit, const QString &sign, int amount) {
        return context.text(key, {{QStringLiteral("sign"), sign}, {QString::fromLatin1(unit), QString::number(amount)}});
    };
    const QString minus = QStringLiteral("\u2212");
    const QString plus = QStringLiteral("+");
    sliderRow->addWidget(new LumoraText(theme, nudge("ui.streamMarkerNudgeMinutes", "minutes", minus, 10), small,
                                        LumoraTextColor::muted));
    _slider = new LumoraSlider(theme);
    // The range follows the constant, while the labels at both ends are given a literal 10
    // minutes. A change of the limit has to be made in both places.
    _slider->setRange(-adjustmentLimitSeconds, adjustmentLimitSeconds);
    _slider->setLabelledBy(adjustmentTitle);
    sliderRow->addWidget(_slider, 1);
    sliderRow->addWidget(new LumoraText(theme, nudge("ui.streamMarkerNudgeMinutes", "minutes", plus, 10), small,
                                        LumoraTextColor::muted));
    column->addLayout(sliderRow);

    auto *stepRow = new QHBoxLayout;
    stepRow->setSpacing(6);
    stepRow->addStretch(1);
    // The numbers are shifts relative to the current value, except 0, which stands for going back
    // to the capture time. Each label repeats its amount, so the two change together.
    const QList<std::pair<QString, double>> steps{{nudge("ui.streamMarkerNudgeSeconds", "seconds", minus, 60), -60},
                                                  {nudge("ui.streamMarkerNudgeSeconds", "seconds", minus, 15), -15},
                                                  {context.text("ui.streamMarkerNudgeNow"), 0},
                                                  {nudge("ui.streamMarkerNudgeSeconds", "seconds", plus, 15), 15},
                                                  {nudge("ui.streamMarkerNudgeSeconds", "seconds", plus, 60), 60}};
    for (const auto &[label, seconds] : steps) {
        auto *button = new LumoraButton(theme, label, LumoraButtonVariant::ghost, LumoraButtonSize::small);
        // Each button's slot keeps its own copy of the amount, as the loop variable is gone by the
        // time of a click.
        const double by = seconds;
        connect(button, &LumoraButton::clicked, this, [this, by] {
            if (by == 0)
                resetToCapture();
            else
                step(by);
        });
        stepRow->addWidget(button);
        _steps.append(button);
    }
    stepRow->addStretch(1);
    column->addLayout(stepRow);

    _description = new LumoraTextField(theme, context.text("ui.descriptionOptional_388de6"), 3);
    _description->input()->setPlaceholder(context.text("ui.whatHappenedAtThisMoment_87dc20"));
    _description->input()->setMaxLength(markerDescriptionMaxLength);
    _description->input()->setText(_existing ? _existing->description().value_or(QString()) : QString());
    // A new marker starts in its description: its text box takes the keys
    // the moment it is first on screen (after the session loaded, and only
    // once the dialog shows).
    _description->input()->setAutofocus(!_existing);
    column->addWidget(_description);

    _errorLine = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                markerWarningColor);
    _errorLine->setWrap(true);
    _errorLine->hide();
    column->addWidget(_errorLine);
    column->addStretch(1);
    _pages->addWidget(body);

    connect(_slider, &LumoraSlider::changed, this, [this](qreal requested) { slideTo(requested); });
    refresh();
    // The task starts at once and goes on after its handle is dropped. It may run on to refresh()
    // before the constructor returns, so it has to come last, when the widgets that refresh() uses
    // exist.
    QCoro::Task<void> detached = loadSession();
}

// The clock, the badge, the previews and the saved marker take the shift from here, so what is
// shown is what is stored. A value of 12.5 becomes 13, and -12.5 becomes -13.
std::chrono::seconds StreamMarkerEditorView::adjustment() const
{
    // std::round rounds halves away from zero.
    return std::chrono::seconds(static_cast<qint64>(std::round(_adjustmentValue)));
}

// Snaps to the nearest multiple of the slider step. With a step of 5, for example, 12 gives 2.4,
// rounds to 2 and becomes 10, while 13 becomes 15. Ignored during a save, which has already taken
// its shift.
void StreamMarkerEditorView::slideTo(double seconds)
{
    if (_saving)
        return;
    setAdjustmentValue(std::round(seconds / sliderStepSeconds) * sliderStepSeconds);
}

// Adds to the current value without snapping it to the slider's step: 40 and a step of 15 give 55.
// A step past the limit stops at the limit.
void StreamMarkerEditorView::step(double seconds)
{
    if (_saving)
        return;
    setAdjustmentValue(_adjustmentValue + seconds);
}

// Zero means the moment of capture. For an existing marker this drops the stored shift too, since
// the clock counts from its original capture time.
void StreamMarkerEditorView::resetToCapture()
{
    if (_saving)
        return;
    setAdjustmentValue(0);
}

// The slider, the steps and the reset all change the shift through here, which keeps it within the
// limits and the widgets in line with it.
void StreamMarkerEditorView::setAdjustmentValue(double seconds)
{
    _adjustmentValue = clampAdjustment(seconds);
    refresh();
}

QCoro::Task<void> StreamMarkerEditorView::loadSession()
{
    QPointer<StreamMarkerEditorView> self(this);
    QPointer<DesktopCoreFacade> core = _core;
    if (!core)
        co_return;
    std::optional<LumoraSession> session;
    QString failure;
    try {
        session = co_await core->historySession(_sessionId);
        if (!session)
            failure = _context.text("ui.lumoraSessionNoLongerExists_c2de18");
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    // The view can be destroyed while the session is being loaded; its state is then left alone.
    if (!self)
        co_return;
    _session = session;
    // Loading ends after a failure as well: the editor replaces the spinner and shows the error,
    // and without a session there are no previews.
    _loading = false;
    if (!failure.isEmpty())
        setError(failure);
    refresh();
    Q_EMIT stateChanged();
}

// Brings the widgets in line with the current state and can be called at any time after they are
// built. The error line and the dialog's footer are not covered: they have setError() and the
// stateChanged signal.
void StreamMarkerEditorView::refresh()
{
    _pages->setCurrentIndex(_loading ? 0 : 1);
    const std::chrono::seconds rounded = adjustment();
    _markedClock->setText(formatStreamMarkerClock(_capturedAt + rounded));
    _badge->setText(formatStreamMarkerAdjustment(rounded));
    // During a drag the slider is written only when its value differs from the kept one, as after
    // snapping or limiting; otherwise the drag is left undisturbed.
    if (!_slider->isDragging() || _slider->value() != _adjustmentValue)
        _slider->setValue(_adjustmentValue);
    for (QWidget *chip : std::as_const(_chips))
        chip->deleteLater();
    // The old chips are only scheduled for deletion, so the list must forget them now; the next
    // refresh would otherwise go through pointers to deleted widgets.
    _chips.clear();
    // Stays empty while the session is loading, after a failed load and once the core is gone. The
    // explanatory line then takes the place of the chips, so just one of the two is visible.
    QList<StreamMarkerPlatformTimestamp> preview;
    if (_session && _core)
        preview = _core->previewStreamMarkerTimestampsForSession(rounded, _capturedAt, *_session);
    for (const StreamMarkerPlatformTimestamp &timestamp : std::as_const(preview)) {
        auto *chip = new StreamMarkerTimestampChip(_context.theme, timestamp, false, QString(), _chipRow);
        _chipRow->layout()->addWidget(chip);
        _chips.append(chip);
    }
    _chipRow->setVisible(!preview.isEmpty());
    _noPreview->setVisible(preview.isEmpty());
    _slider->setEnabled(!_saving);
    for (LumoraButton *button : std::as_const(_steps))
        button->setEnabled(!_saving);
}

// An empty text clears the line and hides it, which is how save() removes the message of an
// earlier try.
void StreamMarkerEditorView::setError(const QString &error)
{
    _error = error;
    _errorLine->setText(error.isEmpty() ? QString()
                                        : _context.text("ui.streamMarkerSaveFailed", {{QStringLiteral("error"), error}}));
    _errorLine->setVisible(!error.isEmpty());
}

// Returns the stored marker, or nothing when saving is not allowed at the moment, the core is gone
// or the store failed. After a failure the view stays usable, with its text and shift kept for
// another try.
QCoro::Task<std::optional<StreamMarker>> StreamMarkerEditorView::save()
{
    if (!canSave() || !_core)
        co_return std::nullopt;
    // The text goes as typed: the marker service trims, empties and cuts it.
    const QString typed = _description->input()->text();
    // An empty field is sent as no description, so clearing the text of an existing marker passes
    // none rather than an empty string.
    const std::optional<QString> description = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    const std::chrono::seconds shift = adjustment();
    QPointer<StreamMarkerEditorView> self(this);
    QPointer<DesktopCoreFacade> core = _core;
    // Set before the first wait, so that refresh() disables the slider and the steps and the
    // signal lets the footer follow. The shift and the description were copied above, and the
    // request uses those copies.
    _saving = true;
    setError(QString());
    refresh();
    Q_EMIT stateChanged();
    std::optional<StreamMarker> stored;
    QString failure;
    try {
        if (_existing)
            stored = co_await core->updateStreamMarker(shift, description, *_existing);
        else
            stored = co_await core->createStreamMarker(shift, _capturedAt, description, _sessionId);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    // The result is returned even when the view is gone, because the marker has been stored and
    // the caller still needs it.
    if (!self || stored)
        co_return stored; // a stored marker closes the dialog: the saving state stays
    _saving = false;
    setError(failure);
    refresh();
    Q_EMIT stateChanged();
    co_return stored;
}

// Builds and shows the dialog without waiting for it. The returned parts give access to the view,
// the buttons and the place where a stored marker will appear.
StreamMarkerEditorDialog::Parts StreamMarkerEditorDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                               DesktopCoreFacade &core, UtcTime capturedAt,
                                                               QString sessionId, std::optional<StreamMarker> existing)
{
    Parts parts;
    // This flag and the capture time are read before `existing` is moved into the view below; the
    // labels, the title and the subtitle still need them.
    const bool editing = existing.has_value();
    const UtcTime captured = existing ? existing->capturedAt() : capturedAt;
    auto *view = new StreamMarkerEditorView(dialog, core, capturedAt, std::move(sessionId), std::move(existing));
    auto *cancel = new LumoraButton(dialog.theme, dialog.text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost,
                                    LumoraButtonSize::medium);
    const QString saveLabel = dialog.text(editing ? "ui.saveChanges_179359" : "ui.saveTimestamp_c91baa");
    auto *save = new LumoraButton(dialog.theme, saveLabel, LumoraButtonVariant::primary, LumoraButtonSize::medium);
    save->setLeadingIcon(QStringLiteral("assets/svg/bookmark.svg"));
    LumoraDialogOptions options;
    options.title = dialog.text(editing ? "ui.streamMarkerTitleEdit" : "ui.markStreamMoment_1f82c5");
    options.subtitle = dialog.text("ui.markerCaptureExplanationFull",
                                   {{QStringLiteral("time"), formatStreamMarkerClock(captured)}});
    options.icon = QStringLiteral("assets/svg/bookmark.svg");
    // As high as the editor when the window has the room, else it scrolls
    // (a low window, a long description): nothing is squeezed or cut.
    options.content = newLumoraFittingScrollArea(dialog.theme, view, nullptr);
    options.actions = new LumoraDialogActions({cancel, save});
    options.maxWidth = 560;
    options.maxHeight = 720;
    parts.route = LumoraDialogShell::show(context, dialog.theme, std::move(options));
    parts.view = view;
    parts.save = save;
    parts.cancel = cancel;
    // Shared between the Save handler and the returned parts, so the result can be read after the
    // dialog and its widgets are gone.
    parts.saved = std::make_shared<std::optional<StreamMarker>>();

    // Sets the footer's first state; the slot below repeats the same three lines for later
    // changes, so an edit to one belongs in the other as well.
    const auto syncFooter = [view, save, cancel, saveLabel, &dialog] {
        save->setEnabled(view->canSave());
        save->setLabel(view->isSaving() ? dialog.text("ui.saving_56a228") : saveLabel);
        cancel->setEnabled(!view->isSaving());
    };
    // The dialog context outlives the dialog (its opener keeps it).
    const HistoryDialogContext *texts = &dialog;
    // Save is the receiver, so the connection ends when that button is destroyed.
    QObject::connect(view, &StreamMarkerEditorView::stateChanged, save, [view, save, cancel, saveLabel, texts] {
        save->setEnabled(view->canSave());
        save->setLabel(view->isSaving() ? texts->text("ui.saving_56a228") : saveLabel);
        cancel->setEnabled(!view->isSaving());
    });
    // The view may have emitted its signal while it was being constructed, before this connection
    // existed, so the first state is set by hand.
    syncFooter();

    QPointer<LumoraDialogRoute> route = parts.route;
    QObject::connect(cancel, &LumoraButton::clicked, cancel, [route, view] {
        // Cancel does nothing during a save, whose outcome is not known yet. It closes without the
        // `true` that a successful save passes.
        if (route && !view->isSaving())
            route->close();
    });
    std::shared_ptr<std::optional<StreamMarker>> saved = parts.saved;
    QPointer<StreamMarkerEditorView> guardedView(view);
    QObject::connect(save, &LumoraButton::clicked, save, [route, guardedView, saved] {
        // The pointers go in as parameters because a coroutine keeps its parameters in its own
        // frame. Captures would live in this temporary lambda, which is gone while the coroutine
        // is still waiting for the save.
        QCoro::Task<void> detached = [](QPointer<LumoraDialogRoute> target, QPointer<StreamMarkerEditorView> editor,
                                        std::shared_ptr<std::optional<StreamMarker>> result) -> QCoro::Task<void> {
            if (!editor)
                co_return;
            std::optional<StreamMarker> stored = co_await editor->save();
            // Nothing stored leaves the dialog open, with the view showing the error if the store
            // failed.
            if (!stored)
                co_return;
            *result = std::move(stored);
            // The result is written before the close, since closing lets show() go on and read it.
            if (target)
                target->close(true);
        }(route, guardedView, saved);
    });
    return parts;
}

// Opens the dialog and waits until it is closed. The result holds a marker only if one was stored,
// so a cancelled dialog gives nothing. The caller keeps the dialog context alive until then, as
// the view and the footer go on using it.
QCoro::Task<std::optional<StreamMarker>> StreamMarkerEditorDialog::show(QWidget *context,
                                                                        const HistoryDialogContext &dialog,
                                                                        DesktopCoreFacade &core, UtcTime capturedAt,
                                                                        QString sessionId,
                                                                        std::optional<StreamMarker> existing)
{
    const Parts parts = open(context, dialog, core, capturedAt, std::move(sessionId), std::move(existing));
    // Without a route there is nothing to wait for, and the still empty result is returned at
    // once.
    if (parts.route)
        co_await parts.route->finished();
    co_return *parts.saved;
}

#include "moc_stream_marker_editor_dialog.cpp"
