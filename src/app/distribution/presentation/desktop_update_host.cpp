/*
 * Lays the update overlays over a child widget: a modal prompt and a window header while an update
 * is required, and a download dialog while the controller wants it visible. Each changed() signal
 * leads to a queued sync(), which discards the old overlays and builds new ones from the
 * controller's current state, so texts and buttons are not updated in place. The buttons call the
 * controller, and its next changed() brings the outcome back here. place() sets all geometry and
 * stacking after a sync, a resize or a new child.
 */
#include "app/distribution/presentation/desktop_update_host.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_modal_layer.h"
#include "ui/design_system/controls/lumora_progress_bar.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/desktop_window_controls.h"
#include "app/windowing/window_drag_area.h"
#include "ui/assets/shell_assets.h"
#include "ui/localization/core_message_text.h"
#include "core/common/clock.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSvgRenderer>

#include <cmath>

namespace {

// place() starts the modal layers this far down even when there is no header, so the two heights
// must stay the same constant.
constexpr int headerHeight = 64;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A wrapped text in one style and colour of the theme. A label, because the
// layouts give a wrapped label the height its lines need.
class WrappedText final : public QLabel {
public:
    // Style and colour are kept as functions rather than values, so restyle() can ask them again
    // when the theme changes.
    WrappedText(LumoraThemeScope &theme, const QString &text, LumoraText::Style style, LumoraText::Color color)
        : _theme(theme), _style(std::move(style)), _color(std::move(color))
    {
        // Release notes and error messages pass through here, and plain text shows any markup
        // characters in them as written.
        setTextFormat(Qt::PlainText);
        // Japanese wraps between phrases; read out as written.
        setText(lumoraJapanesePhrases(text));
        setAccessibleName(text);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // An explicit minimum replaces the label's own minimum width, so a long word cannot force
        // the dialog wider.
        setMinimumWidth(1);
        restyle();
        connect(&theme, &LumoraThemeScope::changed, this, [this] { restyle(); });
    }

private:
    void restyle()
    {
        setFont(_theme.font(_style(_theme.textTheme())));
        // Works on a copy of the current palette, so the roles other than the text colour keep
        // their values.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, _color(_theme.theme()));
        setPalette(palette);
    }

    LumoraThemeScope &_theme;
    LumoraText::Style _style;
    LumoraText::Color _color;
};

// Wrapped text becomes a QLabel that grows with its lines, single-line text a LumoraText centred
// vertically. Callers get a plain QWidget without a parent, which the layout they add it to
// adopts.
QWidget *makeText(const ShellContext &context, const QString &value, LumoraText::Style style, LumoraText::Color color,
                  bool wrap = true)
{
    if (wrap)
        return new WrappedText(context.theme, value, std::move(style), std::move(color));
    auto *label = new LumoraText(context.theme, value, std::move(style), std::move(color));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMinimumWidth(1);
    return label;
}

// Returns a function that copies one style out of the text theme it is given and changes only what
// was passed: with {} and 1.5 the weight stays and the line height becomes 1.5. The member is
// looked up at each call, so a changed theme is followed.
LumoraText::Style textStyle(LumoraTextStyle LumoraTextTheme::*member, std::optional<int> weight = {},
                        std::optional<qreal> height = {})
{
    return [member, weight, height](const LumoraTextTheme &theme) {
        LumoraTextStyle s = theme.*member;
        if (weight)
            s.weight = *weight;
        if (height)
            s.height = *height;
        return s;
    };
}

// A box painted with one fill, a 1 px outline and rounded corners.
class OutlinedBox final : public QWidget {
public:
    // The colours are functions asked at every paint, which is why a theme change needs no more
    // than a repaint.
    OutlinedBox(LumoraThemeScope &theme, std::function<QColor()> fill, std::function<QColor()> outline, qreal radius,
                bool pill = false)
        : _fill(std::move(fill)), _outline(std::move(outline)), _radius(radius), _pill(pill)
    {
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen reaches half a pixel to each side of its path. In a widget 100 wide the box
        // runs from 0.5 to 99.5, so the outline covers 0 to 100 and is not cut off at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A pill ignores the given radius: a widget 24 high has a box 23 high and corners of 11.5,
        // which makes the ends half circles.
        const qreal r = _pill ? box.height() / 2 : _radius;
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        painter.fillPath(path, _fill());
        painter.strokePath(path, QPen(_outline(), 1));
    }

private:
    std::function<QColor()> _fill;
    std::function<QColor()> _outline;
    qreal _radius;
    bool _pill;
};

// A progress bar whose end is unknown: an accent segment sweeping across
// the track (1.4 s a sweep), still under reduced motion.
class IndeterminateBar final : public QWidget {
public:
    IndeterminateBar(LumoraThemeScope &theme, qreal height) : _theme(theme), _height(height)
    {
        setFixedHeight(qRound(height));
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
        // Read only while the bar is built. Without animations no timer is made, and paintEvent()
        // takes the missing timer as the sign to draw a still segment.
        if (theme.animationsEnabled()) {
            _started = theme.clock().monotonicNow();
            // The tick only asks for a repaint. The position comes from the time passed, so late
            // or dropped ticks make the sweep coarser but not slower.
            _timer = theme.clock().periodic(std::chrono::milliseconds(16), [this] { update(); });
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 0, width(), _height);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, _height / 2, _height / 2);
        painter.fillPath(trackPath, _theme.palette().surfacePressed);
        // The resting place without a timer: on a bar 400 wide the segment is 128 wide and starts
        // at -128 + 0.3 * 528 = 30.4, fully in view.
        qreal phase = 0.3;
        if (_timer) {
            const auto elapsed = _theme.clock().monotonicNow() - _started;
            // The remainder restarts the sweep: a count of 2.1e6 gives 1.5 sweeps, so the phase is
            // 0.5.
            phase = std::fmod(static_cast<double>(elapsed.count()) / 1.4e6, 1.0);
        }
        const qreal segment = width() * 0.32;
        // On a bar 400 wide the start runs from -128 at phase 0 to 400 at phase 1. Both ends lie
        // just outside the track, so the jump back is not seen.
        const qreal x = -segment + phase * (width() + segment);
        // Cuts the segment to the rounded track, which matters while it enters or leaves at an
        // end.
        painter.setClipPath(trackPath);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(x, 0, segment, _height), _height / 2, _height / 2);
        painter.fillPath(fill, _theme.accent());
    }

private:
    LumoraThemeScope &_theme;
    qreal _height;
    Clock::Duration _started{0};
    std::unique_ptr<ScheduledTimer> _timer;
};

// A column whose preferred height is that of its wrapped texts at the
// dialog's content width: the dialog frame sizes its body by preferred
// height, which would otherwise count one line per text.
class DialogColumn final : public QWidget {
public:
    // 560 is the maxWidth both dialogs set, which leaves 528 here. buildPrompt() also measures the
    // release notes at this width, so a new dialog width has to be changed here too.
    static constexpr int contentWidth = 560 - 32;
    QSize sizeHint() const override
    {
        const int w = width() > 0 ? width() : contentWidth;
        // Only a layout holding something like a wrapped label has a height that depends on width;
        // for the others the ordinary hint is enough.
        return QSize(contentWidth, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : QWidget::sizeHint().height());
    }
    // The minimum height equals the preferred one, so the texts are not squeezed, while a minimum
    // width of 0 lets the column get narrower.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};

// Stacks the widgets from top to bottom, each with the gap wanted above it. A null widget is
// skipped together with its gap, so callers can list optional parts without checks. The returned
// column becomes the parent of the widgets added.
QWidget *column(std::initializer_list<std::pair<QWidget *, int>> items)
{
    auto *box = new DialogColumn;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto &[widget, gapBefore] : items) {
        if (!widget)
            continue;
        // The first widget actually shown gets no gap, whatever its number says, so leaving out
        // earlier parts does not leave a blank strip at the top.
        if (gapBefore > 0 && layout->count() > 0)
            layout->addSpacing(gapBefore);
        layout->addWidget(widget);
    }
    return box;
}

} // namespace

int downloadPercent(double progress) { return static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * 100 + 0.5)); }

DesktopUpdateWindowHeader::DesktopUpdateWindowHeader(const ShellContext &context, DesktopWindowController &window,
                                                     QWidget *parent)
    : QWidget(parent), _context(context)
{
    // Done before the first paint, which loads the logo from a resource path.
    registerShellAssets();
    setFixedHeight(headerHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 16, 0);
    row->setSpacing(0);

    // An empty drag area that only reserves the square; the logo is drawn by paintEvent() at 16,
    // 16 with a side of 32, which centres it in these 64 px.
    auto *logoArea = new WindowDragArea;
    logoArea->setFixedSize(64, 64);
    row->addWidget(logoArea);

    auto *middle = new WindowDragArea;
    auto *middleRow = new QHBoxLayout(middle);
    middleRow->setContentsMargins(0, 0, 0, 0);
    middleRow->setSpacing(12);
    auto *name = makeText(context, QStringLiteral("Lumora Desk"), textStyle(&LumoraTextTheme::titleMedium), LumoraTextColor::primary,
                      false);
    // Lets mouse presses fall through to the drag area beneath, so the window can also be dragged
    // by its name. The pill gets the same treatment below.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    middleRow->addWidget(name);
    LumoraThemeScope &theme = context.theme;
    auto *pill = new OutlinedBox(
        theme, [&theme] { return withAlpha(theme.accent(), 0.08); }, [&theme] { return withAlpha(theme.accent(), 0.16); },
        0, true);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(8, 4, 8, 4);
    pillRow->addWidget(makeText(context, context.text("ui.updateRequired_f440d8"), textStyle(&LumoraTextTheme::labelSmall, 700),
                            LumoraTextColor::accent, false));
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    middleRow->addWidget(pill, 0, Qt::AlignVCenter);
    // Keeps name and pill to the left. The middle area takes all spare width, which pushes the
    // window controls to the right edge and leaves the empty part for dragging.
    middleRow->addStretch();
    row->addWidget(middle, 1);
    row->addWidget(new DesktopWindowControls(window, context.theme, context.translator), 0, Qt::AlignVCenter);
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void DesktopUpdateWindowHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Resolved at each paint, so the repaint on a theme change picks up the new colours.
    const auto workspace = LumoraWorkspacePalette::resolve(_context.theme.theme());
    painter.fillRect(rect(), workspace.headerSurface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), workspace.divider);
    // Static, because sync() makes a new header at each change while an update is required; the
    // file is parsed once, at the first paint, and shared by later headers.
    static QSvgRenderer logo(QStringLiteral(":/lumora/assets/images/lumora-logo.svg"));
    painter.setRenderHint(QPainter::Antialiasing);
    logo.render(&painter, QRectF(16, 16, 32, 32));
}

DesktopUpdateHost::DesktopUpdateHost(const ShellContext &context, DesktopUpdateController &updates,
                                     DesktopWindowController &window, QWidget *child, QWidget *parent)
    : QWidget(parent), _context(context), _updates(updates), _window(window)
{
    setChild(child);
    connect(&updates, &DesktopUpdateController::changed, this, [this] { scheduleSync(); });
    // The first build runs directly rather than through the queue, so a state that already needs
    // an overlay has it when the constructor returns.
    sync();
}

// Takes over the widget: it is reparented here, and the one it replaces is deleted. Null just
// removes the current child.
void DesktopUpdateHost::setChild(QWidget *child)
{
    // Without this check, passing the current child again would hide it and schedule its deletion.
    if (_child == child)
        return;
    if (_child) {
        _child->hide();
        _child->deleteLater();
    }
    _child = child;
    if (child) {
        child->setParent(this);
        // Puts the child beneath overlays that may already be open, as a newly parented widget
        // would otherwise lie on top of them.
        child->lower();
        child->show();
    }
    place();
}

// Several changed() signals before the event loop runs again give a single rebuild. The wait also
// matters when a button's click causes the signal: its overlay is not torn down in the middle of
// the click handler.
void DesktopUpdateHost::scheduleSync()
{
    if (_syncPending)
        return;
    _syncPending = true;
    QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
}

void DesktopUpdateHost::clearOverlays()
{
    // Hidden at once because deleteLater() waits for the event loop, and the old overlay would
    // otherwise be visible along with the new one.
    for (QWidget *old : std::initializer_list<QWidget *>{_promptLayer, _downloadLayer, _header}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    _promptLayer = nullptr;
    _downloadLayer = nullptr;
    _header = nullptr;
    _prompt = nullptr;
    _download = nullptr;
    // The lists hold bare pointers to buttons inside the overlays just given up, so they must not
    // outlive them.
    _promptActions.clear();
    _downloadActions.clear();
}

void DesktopUpdateHost::sync()
{
    // Cleared first, so that a changed() raised during the build queues another sync() instead of
    // being lost.
    _syncPending = false;
    clearOverlays();
    const auto &snapshot = _updates.snapshot();
    // The manifest is part of the condition because buildPrompt() dereferences it without a check
    // of its own.
    const bool required = snapshot.manifest && snapshot.status == DesktopUpdateStatus::required;
    const bool dialog = _updates.downloadDialogVisible();
    // The download dialog takes the prompt's place. Once it is dismissed, the next sync brings the
    // prompt back if the update is still required; the header stays in both cases.
    if (required && !dialog) {
        _prompt = buildPrompt();
        _promptLayer = new LumoraModalLayer(_prompt, this);
        _promptLayer->show();
    }
    if (dialog) {
        _download = buildDownloadDialog();
        _downloadLayer = new LumoraModalLayer(_download, this);
        _downloadLayer->show();
    }
    if (required) {
        _header = new DesktopUpdateWindowHeader(_context, _window, this);
        _header->show();
    }
    // The new layers and header have no position of their own until this call.
    place();
}

void DesktopUpdateHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// The raise() calls set the stacking: child at the bottom, then prompt, download dialog and
// header. The child fills the whole host, including the strip under the header.
void DesktopUpdateHost::place()
{
    if (_child)
        _child->setGeometry(rect());
    // A host only 40 high would give a height of -24, so it is held at 0.
    const QRect below(0, headerHeight, width(), std::max(0, height() - headerHeight));
    if (_promptLayer) {
        _promptLayer->setGeometry(below);
        _promptLayer->raise();
    }
    if (_downloadLayer) {
        _downloadLayer->setGeometry(below);
        _downloadLayer->raise();
    }
    if (_header) {
        _header->setGeometry(0, 0, width(), headerHeight);
        _header->raise();
    }
}

// Collects the texts of the overlays now open, and is empty when there are none. Within an overlay
// the LumoraText labels come before the QLabel ones, so the order is not that on screen. Wrapped
// texts come back as lumoraJapanesePhrases() returned them, which may differ from the source text.
QStringList DesktopUpdateHost::shownTexts() const
{
    QStringList texts;
    for (QWidget *root : std::initializer_list<QWidget *>{_prompt, _download, _header}) {
        if (!root)
            continue;
        for (const LumoraText *label : root->findChildren<LumoraText *>())
            texts.append(label->text());
        for (const QLabel *label : root->findChildren<QLabel *>())
            texts.append(label->text());
    }
    return texts;
}

// Needs a manifest in the snapshot, which sync() checks before calling. Also fills _promptActions
// with the buttons it makes.
LumoraDialogSurface *DesktopUpdateHost::buildPrompt()
{
    const ShellContext &c = _context;
    const DesktopReleaseManifest &manifest = *_updates.snapshot().manifest;
    // Decides between the two ways to update: a download inside the program, or a page in the
    // browser. Description and button icon both follow it.
    const bool direct = manifest.directInstaller().has_value();

    QWidget *notes = nullptr;
    // Notes that are missing or only white space are left out with their heading, and the version
    // box then moves to the top without a gap.
    if (manifest.latestReleaseNotes() && !manifest.latestReleaseNotes()->trimmed().isEmpty()) {
        auto *body = makeText(c, manifest.latestReleaseNotes()->trimmed(), textStyle(&LumoraTextTheme::bodySmall, {}, 1.5),
                          LumoraTextColor::muted);
        QScrollArea *scroll = newLumoraScrollArea(c.theme, body, true, nullptr);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // As high as the notes, at most 120: a fixed height, so the texts
        // below keep theirs.
        scroll->setFixedHeight(std::min(120, body->heightForWidth(DialogColumn::contentWidth)));
        notes = column({{makeText(c, c.text("ui.whatSNew_369702"), textStyle(&LumoraTextTheme::labelLarge), LumoraTextColor::primary), 0},
                        {scroll, 8}});
    }

    LumoraThemeScope &theme = c.theme;
    auto *comparison = new OutlinedBox(
        theme, [&theme] { return withAlpha(theme.palette().surfaceHover, 0.4); },
        [&theme] { return theme.palette().border; }, 12);
    auto *comparisonRow = new QHBoxLayout(comparison);
    comparisonRow->setContentsMargins(12, 12, 12, 12);
    comparisonRow->setSpacing(0);
    const auto versionColumn = [&](const char *label, const QString &version) {
        return column({{makeText(c, c.text(label), textStyle(&LumoraTextTheme::labelSmall), LumoraTextColor::muted, false), 0},
                       {makeText(c, version, textStyle(&LumoraTextTheme::titleMedium, 700), LumoraTextColor::primary, false), 4}});
    };
    // The arrow leads from the installed version to the minimum supported one, not to the latest.
    // Equal stretch gives both columns the same share of the width.
    comparisonRow->addWidget(versionColumn("ui.installed_7bb440", manifest.currentVersion()), 1);
    comparisonRow->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/arrow.svg"), 20, theme.palette().textMuted));
    comparisonRow->addSpacing(12);
    comparisonRow->addWidget(versionColumn("ui.minimum_5d398e", manifest.minimumSupportedVersion()), 1);

    QWidget *how;
    if (!direct) {
        how = new QWidget;
        auto *row = new QHBoxLayout(how);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/external-link.svg"), 20, theme.palette().textMuted), 0,
                       Qt::AlignTop);
        row->addWidget(makeText(c, c.text("ui.updateBrowserNoticeFull"), textStyle(&LumoraTextTheme::bodySmall, {}, 1.4),
                            LumoraTextColor::muted),
                       1);
    } else {
        how = makeText(c, c.text("ui.directInstallerDescription", {{QStringLiteral("version"), manifest.latestVersion()}}),
                   textStyle(&LumoraTextTheme::bodyMedium), LumoraTextColor::primary);
    }
    // Tied to the same canUpdate() as the update button below, so a disabled button comes with
    // this explanation.
    QWidget *unavailable = _updates.canUpdate() ? nullptr
                                                : makeText(c, c.text("ui.updatePageUnavailableFull"),
                                                       textStyle(&LumoraTextTheme::bodySmall, {}, 1.4), LumoraTextColor::danger);
    QWidget *status = _updates.statusMessage() ? makeText(c, coreMessageText(c.translator, *_updates.statusMessage()),
                                                      textStyle(&LumoraTextTheme::bodySmall, {}, 1.4), LumoraTextColor::danger)
                                               : nullptr;
    QWidget *content = column({{notes, 0}, {comparison, notes ? 16 : 0}, {how, 12}, {unavailable, 8}, {status, 8}});

    auto *check = new LumoraButton(theme, c.text(_updates.isChecking() ? "ui.checking_820d60" : "ui.checkAgain_e18504"),
                                   LumoraButtonVariant::secondary, LumoraButtonSize::medium);
    check->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    check->setEnabled(!_updates.isChecking());
    // The task is not awaited here; progress and outcome arrive through changed(), which rebuilds
    // the prompt with the button's new label and enabled state.
    connect(check, &LumoraButton::clicked, this, [this] { _updates.checkForUpdates(); });
    auto *update = new LumoraButton(theme, c.text("ui.updateToContinue_bd5e37"), LumoraButtonVariant::primary,
                                    LumoraButtonSize::medium);
    update->setLeadingIcon(direct ? QStringLiteral("assets/svg/download.svg") : QStringLiteral("assets/svg/external-link.svg"));
    update->setEnabled(_updates.canUpdate());
    connect(update, &LumoraButton::clicked, this, [this] { _updates.openUpdateDestination(); });
    _promptActions = {check, update};

    auto *tag = makeText(c, c.text("ui.required_eed6bf"), textStyle(&LumoraTextTheme::labelMedium, 700), LumoraTextColor::danger, false);
    LumoraDialogOptions options;
    options.title = c.text("ui.aLumoraUpdateIsRequired_9c9b27");
    options.subtitle = c.text("ui.updateMinimumVersionFull", {{QStringLiteral("current"), manifest.currentVersion()},
                                                              {QStringLiteral("minimum"), manifest.minimumSupportedVersion()}});
    options.icon = QStringLiteral("assets/svg/warning.svg");
    options.accentColor = theme.palette().danger;
    options.trailing = tag;
    options.content = content;
    options.actions = new LumoraDialogActions({check, update});
    options.maxWidth = 560;
    options.maxHeight = 720;
    return new LumoraDialogSurface(theme, std::move(options));
}

// Shows one of three states: installer ready, download running, or neither, which reads as failed.
// Ready is tested first and wins if both flags are set. Unlike the prompt it can be built without
// a manifest: the file name is then left out and a dash stands for the version.
LumoraDialogSurface *DesktopUpdateHost::buildDownloadDialog()
{
    const ShellContext &c = _context;
    LumoraThemeScope &theme = c.theme;
    const auto &manifest = _updates.snapshot().manifest;
    const bool downloaded = _updates.downloadedInstaller().has_value();
    const bool downloading = _updates.isDownloading();

    QWidget *file = nullptr;
    if (manifest && manifest->directInstaller())
        file = makeText(c, manifest->directInstaller()->filename(), textStyle(&LumoraTextTheme::bodyMedium), LumoraTextColor::primary,
                    false);
    QWidget *bar;
    if (downloading || downloaded) {
        auto *progress = new LumoraProgressBar(theme, 8);
        // A finished download shows a full bar whatever fraction was reported last.
        progress->setValue(downloaded ? 1.0 : std::clamp(_updates.downloadProgress(), 0.0, 1.0));
        bar = progress;
    } else {
        bar = new IndeterminateBar(theme, 8);
    }
    QString line;
    if (downloaded)
        line = c.text("ui.directInstallerReady");
    else if (downloading)
        line = c.text("ui.directInstallerProgress",
                      {{QStringLiteral("percent"), QString::number(downloadPercent(_updates.downloadProgress()))}});
    else
        line = c.text("ui.directInstallerFailed");
    QWidget *status = makeText(c, line, textStyle(&LumoraTextTheme::bodyMedium), LumoraTextColor::primary);
    QWidget *error = nullptr;
    if (_updates.downloadError()) {
        // Made directly, because makeText() returns a plain QWidget, which has no text interaction
        // flags to set.
        auto *errorText = new WrappedText(theme, coreMessageText(c.translator, *_updates.downloadError()),
                                          textStyle(&LumoraTextTheme::bodySmall), LumoraTextColor::danger);
        // The error can be selected and copied into a report.
        errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        error = errorText;
    }
    QWidget *manual = downloaded ? makeText(c, c.text("ui.directInstallerManual"), textStyle(&LumoraTextTheme::bodySmall),
                                        LumoraTextColor::muted)
                                 : nullptr;
    QWidget *content = column({{file, 0}, {bar, file ? 14 : 0}, {status, 12}, {error, 8}, {manual, 8}});

    auto *close = new LumoraButton(theme, c.text("ui.directInstallerClose"), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::medium);
    connect(close, &LumoraButton::clicked, this, [this] { _updates.dismissDownloadDialog(); });
    // Close is there in each state and comes first. Install joins it once the installer is ready,
    // Retry when nothing is running, and during a download it stands alone.
    _downloadActions = {close};
    if (downloaded) {
        auto *install = new LumoraButton(theme, c.text("ui.directInstallerInstall"), LumoraButtonVariant::primary,
                                         LumoraButtonSize::medium);
        connect(install, &LumoraButton::clicked, this, [this] { _updates.installDownloadedUpdate(); });
        _downloadActions.append(install);
    } else if (!downloading) {
        auto *retry = new LumoraButton(theme, c.text("ui.directInstallerRetry"), LumoraButtonVariant::primary,
                                       LumoraButtonSize::medium);
        // Retry takes the same route as the prompt's update button.
        connect(retry, &LumoraButton::clicked, this, [this] { _updates.openUpdateDestination(); });
        _downloadActions.append(retry);
    }
    // A list of button pointers does not convert to a list of QWidget pointers, so it is copied
    // element by element.
    QList<QWidget *> actions(_downloadActions.cbegin(), _downloadActions.cend());

    LumoraDialogOptions options;
    options.title = c.text("ui.directInstallerTitle");
    options.subtitle = c.text("ui.directInstallerDescription",
                              {{QStringLiteral("version"), manifest ? manifest->latestVersion() : QStringLiteral("—")}});
    options.icon = QStringLiteral("assets/svg/download.svg");
    options.content = content;
    options.actions = new LumoraDialogActions(actions);
    options.maxWidth = 560;
    options.maxHeight = 720;
    return new LumoraDialogSurface(theme, std::move(options));
}
