/*
 * Shows a dialog in which one viewer's permissions, alias and voice are edited, and the message it
 * was opened from can be hidden or marked. show() builds the dialog with its avatar and buttons,
 * hands them to the dialog shell and waits for the route to finish. Switches and voice choices
 * change only the dialog's fields, which refresh() copies to the controls and submit() sends to
 * the facade, while a moderation button acts on the message at once. setRoute() has to follow the
 * shell's show, because every close goes through that route in cancel().
 */
#include "features/stream/presentation/stream_user_settings_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "features/stream/presentation/stream_async_action.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Two buttons of equal width side by side, or one above the other when
// either label would be cut beside the other. It places them itself, with
// no layout of its own: a layout's item asks a widget with a layout only
// that layout for its height, never the widget's heightForWidth, and the
// stacked pair would be given the height of nothing.
class StreamDialogButtonPair final : public QWidget {
public:
    StreamDialogButtonPair(QWidget *first, QWidget *second, QWidget *parent)
        : QWidget(parent), _pairFirst(first), _pairSecond(second)
    {
        // The buttons arrive without a parent: this makes the pair their owner, and brings their
        // layout requests to event().
        first->setParent(this);
        second->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // With labels 150 and 120 wide and buttons 36 high, one row needs 2 * 150 + 8 = 308: from
        // that width on the height is 36, below it 2 * 36 + 8 = 80.
        return sideBySide(width) ? rowHeight() : 2 * rowHeight() + buttonPairSpacing;
    }
    QSize sizeHint() const override
    {
        const int wide = 2 * widestLabel() + buttonPairSpacing;
        // The height is that of the current width, so a stacked pair asks for both rows; only a
        // width of zero falls back to the one-row width.
        return QSize(wide, heightForWidth(width() > 0 ? width() : wide));
    }
    // The pair can shrink to its wider label. A width of zero never holds two buttons and the gap,
    // so this always gives the stacked height.
    QSize minimumSizeHint() const override { return QSize(widestLabel(), heightForWidth(0)); }

protected:
    bool event(QEvent *event) override
    {
        // A button asks for another size (its label follows the moderation
        // state): the pair may need another height, and places them again.
        if (event->type() == QEvent::LayoutRequest) {
            // The first call tells the layout around the pair, the second places the buttons in
            // the size it has now, in case that size does not change.
            updateGeometry();
            arrange();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool side = sideBySide(width());
        // The width affects the height only through this choice, so a new height is asked for only
        // when it flips. The comparison has to come before arrange(), which overwrites the
        // remembered choice.
        if (side != _placedSideBySide)
            updateGeometry();
        arrange();
    }

private:
    static constexpr int buttonPairSpacing = 8;

    int rowHeight() const { return std::max(_pairFirst->sizeHint().height(), _pairSecond->sizeHint().height()); }
    // Both buttons get the same width, so the wider label decides for the two of them.
    int widestLabel() const { return std::max(_pairFirst->sizeHint().width(), _pairSecond->sizeHint().width()); }
    bool sideBySide(int width) const { return 2 * widestLabel() + buttonPairSpacing <= width; }
    void arrange()
    {
        const int w = width();
        const int h = rowHeight();
        _placedSideBySide = sideBySide(w);
        if (_placedSideBySide) {
            // An odd pixel goes to the second button: at a width of 309 the first gets 150 and the
            // second 309 - 150 - 8 = 151, so the pair ends exactly at the right edge.
            const int half = (w - buttonPairSpacing) / 2;
            _pairFirst->setGeometry(0, 0, half, h);
            _pairSecond->setGeometry(half + buttonPairSpacing, 0, w - half - buttonPairSpacing, h);
        } else {
            _pairFirst->setGeometry(0, 0, w, h);
            _pairSecond->setGeometry(0, h + buttonPairSpacing, w, h);
        }
    }

    QWidget *_pairFirst;
    QWidget *_pairSecond;
    bool _placedSideBySide = true;
};

// The enlarged avatar: a barrier that closes on any click. As it fades in
// the avatar grows from the small one it opened from, in that one's place,
// to its full size at the window's centre, and back as it fades out.
class StreamEnlargedAvatarOverlay final : public LumoraOverlay {
public:
    StreamEnlargedAvatarOverlay(QWidget *anchor, const Options &options)
        : LumoraOverlay(anchor, options), _anchor(anchor)
    {
    }

    // The avatar the content shows at its top, centred, and its full diameter.
    void setAvatar(StreamUserAvatar *avatar, qreal fullDiameter)
    {
        _avatar = avatar;
        _fullDiameter = fullDiameter;
    }

protected:
    void mousePressEvent(QMouseEvent *) override { close(); }
    void placeContent(const QRect &area) override
    {
        if (!content())
            return;
        // The fade's opacity doubles as the progress of the growth: 0 is the small avatar in its
        // place, 1 the full one at the centre.
        const qreal shown = drawnOpacity();
        if (_avatar) {
            // An anchor that is gone or is no avatar gives no size to start from, and the picture
            // keeps its full diameter. Otherwise a growth from 32 to 600 stands at 32 + 568 * 0.5
            // = 316 halfway.
            const auto *small = qobject_cast<const StreamUserAvatar *>(_anchor.data());
            const qreal from = small ? small->diameter() : _fullDiameter;
            _avatar->setDiameter(from + (_fullDiameter - from) * shown);
        }
        // The diameter is set before the content is placed, and the column is laid out right away,
        // so the geometry read below belongs to this step of the fade and not to the one before.
        LumoraOverlay::placeContent(area);
        if (QLayout *column = content()->layout())
            column->activate();
        // Without an anchor there is nowhere to travel from, so the content stays where the base
        // class put it.
        if (!_anchor)
            return;
        // Centred, the content differs from its full size only by the
        // avatar's height: the avatar's centre is already where it ends.
        const QRect placed = content()->geometry();
        const qreal top = _avatar ? _avatar->height() / 2.0 : placed.height() / 2.0;
        const QPointF to(placed.x() + placed.width() / 2.0, placed.y() + top);
        // The anchor's centre is taken in window coordinates and compared with the content's
        // position in the overlay, which holds as long as the overlay starts at the window's
        // corner.
        const QPointF from = _anchor->mapTo(window(), _anchor->rect().center());
        // The part of the way still to go: an anchor 500 px left of the target shifts the content
        // by 500 at opacity 0, by 250 at 0.5 and not at all at 1.
        const QPointF left = (from - to) * (1 - shown);
        content()->move(placed.topLeft() + QPoint(qRound(left.x()), qRound(left.y())));
    }
    // Each step places the content anew, so fading out runs the same path backwards without code
    // of its own.
    void fadeStepped() override { placeContent(rect()); }

private:
    // Weak, as the small avatar can be destroyed while the overlay is still open or fading.
    QPointer<QWidget> _anchor;
    QPointer<StreamUserAvatar> _avatar;
    qreal _fullDiameter = 0;
};

// A rounded, bordered box with an accent icon, a label and a switch.
class StreamUserPreferenceTile final : public QWidget {
public:
    // The new switch is handed back through toggle, so that the dialog can connect it and set its
    // value; the tile stays its parent.
    StreamUserPreferenceTile(LumoraThemeScope &theme, const QString &icon, const QString &label, LumoraSwitch **toggle,
                             QWidget *parent)
        : QWidget(parent), _theme(theme)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(new LumoraSvgIcon(icon, 18, theme.accent(), this));
        auto *caption = new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                       LumoraTextColor::primary, this);
        // The caption takes all spare width, which keeps the switch at the right edge whatever the
        // label's length.
        row->addWidget(caption, 1);
        *toggle = new LumoraSwitch(theme, this);
        (*toggle)->setLabelledBy(caption);
        row->addWidget(*toggle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_theme.palette().border, 1));
        painter.setBrush(_theme.palette().surfaceHover);
        // Half a pixel of inset puts the middle of the 1 px border on pixel centres, so it is
        // drawn sharp and is not cut at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    LumoraThemeScope &_theme;
};

LumoraText *streamDialogHeading(LumoraThemeScope &theme, const QString &text, QWidget *parent)
{
    return new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(700); },
                          LumoraTextColor::primary, parent);
}

} // namespace

// Viewer and message are taken by value, as the coroutine outlives the caller's statement. The
// context stays a reference that the dialog and the avatar's tap action go on using, so it has to
// outlive both.
QCoro::Task<void> StreamUserSettingsDialog::show(QWidget *anchor, const StreamViewContext &context, PlatformUser viewer,
                                                 std::optional<UnifiedEvent> messageEvent)
{
    auto *dialog = new StreamUserSettingsDialog(context, viewer, std::move(messageEvent));
    LumoraDialogOptions options;
    options.title = dialog->title();
    // The header shows the viewer as resolved, alias included, while the dialog keeps the viewer
    // as given, which its own lookups and saves need.
    const PlatformUser resolved = context.facade.resolveUser(viewer);
    const StreamViewContext *contextPtr = &context;
    auto *avatar = new StreamUserAvatar(context, resolved, resolved.displayName(), 32);
    // The tap action is given to the avatar it refers to, so it holds a weak pointer and copies of
    // the rest instead of references to this function's locals.
    QPointer<StreamUserAvatar> avatarAlive(avatar);
    avatar->setTapAction([avatarAlive, contextPtr, resolved] {
        if (avatarAlive)
            openEnlargedAvatar(avatarAlive, *contextPtr, resolved);
    });
    options.leading = avatar;
    options.maxWidth = 680;
    options.content = dialog;
    auto *cancel = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.cancel_77dfd2")),
                                    LumoraButtonVariant::ghost);
    auto *ok = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.ok_9ce3bd")), LumoraButtonVariant::primary);
    // The dialog is the receiver of both connections, so they end with it and no click can reach a
    // destroyed dialog.
    QObject::connect(cancel, &LumoraButton::clicked, dialog, &StreamUserSettingsDialog::cancel);
    QObject::connect(ok, &LumoraButton::clicked, dialog, [dialog] { dialog->submit(); });
    options.actions = new LumoraDialogActions({cancel, ok});
    LumoraDialogRoute *route = LumoraDialogShell::show(anchor, context.theme, std::move(options));
    // Until this line the dialog has no route, and cancel() does nothing.
    dialog->setRoute(route);
    co_await route->finished();
}

void StreamUserSettingsDialog::open(QWidget *anchor, const StreamViewContext &context, const PlatformUser &viewer,
                                    const std::optional<UnifiedEvent> &messageEvent)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without anyone holding
    // it.
    show(anchor, context, viewer, messageEvent);
}

// Loads the viewer's saved settings into the fields, builds both columns and lets refresh() fill
// the controls. The fields are not loaded again later, so they hold the edits until submit().
StreamUserSettingsDialog::StreamUserSettingsDialog(const StreamViewContext &context, PlatformUser viewer,
                                                   std::optional<UnifiedEvent> messageEvent, QWidget *parent)
    : QWidget(parent), _context(context), _viewer(std::move(viewer)), _messageEvent(std::move(messageEvent))
{
    StreamWorkspaceFacade &facade = context.facade;
    LumoraThemeScope &theme = context.theme;
    _ttsEnabled = facade.isTtsEnabledFor(_viewer);
    _widgetMessagesEnabled = facade.isWidgetMessagesEnabledFor(_viewer);
    _musicRequestsEnabled = facade.isMusicRequestsEnabledFor(_viewer);
    const PlatformUser resolved = facade.resolveUser(_viewer);
    // There is no stored flag for the alias: it counts as on when the resolved name differs from
    // the platform's, as when User1 resolves to Guest.
    _aliasEnabled = resolved.displayName() != _viewer.displayName();
    const auto override = facade.userOverrideFor(_viewer);
    _voiceOverride = facade.ttsVoiceOverrideFor(_viewer);

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(streamDialogHeading(theme, context.tr(QStringLiteral("ui.permissions_d06d55")), this));
    left->addWidget(new StreamUserPreferenceTile(theme, QStringLiteral("assets/svg/voice.svg"),
                                                 context.tr(QStringLiteral("ui.voice_3091c8")), &_ttsSwitch, this));
    left->addWidget(new StreamUserPreferenceTile(theme, QStringLiteral("assets/svg/chat.svg"),
                                                 context.tr(QStringLiteral("ui.widgetMessages_7b430e")), &_widgetSwitch,
                                                 this));
    left->addWidget(new StreamUserPreferenceTile(theme, QStringLiteral("assets/svg/play.svg"),
                                                 context.tr(QStringLiteral("ui.musicRequests_3b0cee")), &_musicSwitch,
                                                 this));
    connect(_ttsSwitch, &LumoraSwitch::changed, this, &StreamUserSettingsDialog::setTtsEnabled);
    connect(_widgetSwitch, &LumoraSwitch::changed, this, &StreamUserSettingsDialog::setWidgetMessagesEnabled);
    connect(_musicSwitch, &LumoraSwitch::changed, this, &StreamUserSettingsDialog::setMusicRequestsEnabled);
    // The two buttons exist only for a dialog opened from a message, so other code may touch them
    // only behind the same check.
    if (_messageEvent) {
        left->addSpacing(6);
        left->addWidget(streamDialogHeading(theme, context.tr(QStringLiteral("ui.messageModeration_5318b8")), this));
        // Both labels start empty, since they depend on the message's state; refresh() sets them
        // at the end of the constructor.
        _spoilerButton = new LumoraButton(theme, QString(), LumoraButtonVariant::secondary);
        _spoilerButton->setLeadingIcon(QStringLiteral("assets/svg/eye-off.svg"));
        _spoilerButton->setExpand(true);
        _hideButton = new LumoraButton(theme, QString(), LumoraButtonVariant::danger);
        _hideButton->setLeadingIcon(QStringLiteral("assets/svg/blocked.svg"));
        _hideButton->setExpand(true);
        connect(_spoilerButton, &LumoraButton::clicked, this, [this] { runModerationAction(true); });
        connect(_hideButton, &LumoraButton::clicked, this, [this] { runModerationAction(false); });
        left->addWidget(new StreamDialogButtonPair(_spoilerButton, _hideButton, this));
    }
    left->addStretch(1);
    columns->addLayout(left, 1);

    // The line between the columns is a 1 px wide widget filled with the border colour, which is
    // read once here.
    auto *line = new QWidget(this);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette lineColors = line->palette();
    lineColors.setColor(QPalette::Window, theme.palette().border);
    line->setPalette(lineColors);
    columns->addWidget(line);

    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(streamDialogHeading(theme, context.tr(QStringLiteral("ui.identity_7e5a97")), this));
    right->addWidget(new StreamUserPreferenceTile(theme, QStringLiteral("assets/svg/user.svg"),
                                                  context.tr(QStringLiteral("ui.useAliasNameCensor_45ad63")),
                                                  &_aliasSwitch, this));
    connect(_aliasSwitch, &LumoraSwitch::changed, this, &StreamUserSettingsDialog::setAliasEnabled);
    auto *aliasField = new LumoraTextField(theme, context.tr(QStringLiteral("ui.alias_042598")), 1, this);
    _alias = aliasField->input();
    _alias->setPlaceholder(context.tr(QStringLiteral("ui.enterReplacementName_310947")));
    // The field is filled from the stored custom name, not from the resolved one, so it stays
    // empty for a viewer who has none.
    _alias->setText(override && override->customName() ? *override->customName() : QString());
    right->addWidget(aliasField);
    auto *help = new LumoraText(theme, context.tr(QStringLiteral("ui.theAliasReplacesThisUserNameEverywhere_3252cd")),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
    help->setWrap(true);
    right->addWidget(help);
    auto *voiceCaption = new LumoraText(theme, context.tr(QStringLiteral("ui.voiceSelection_a06d56")),
                                        [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(600); },
                                        LumoraTextColor::primary, this);
    right->addWidget(voiceCaption);
    _voices = new LumoraSelect<QString>(theme, [this](const QString &choice) { return voiceLabel(choice); }, this);
    _voices->setLabelledBy(voiceCaption);
    _voices->setOnChanged([this](const QString &choice) { chooseVoice(choice); });
    right->addWidget(_voices);
    right->addStretch(1);
    columns->addLayout(right, 1);

    // Labels that depend on the controller follow its changes; the
    // streamer's edits stay as they are.
    connect(&facade, &StreamWorkspaceFacade::changed, this, &StreamUserSettingsDialog::refresh);
    // Comes last because it writes to all the controls, which have to exist by then.
    refresh();
}

// Opens the viewer's picture large over the window and returns the overlay. The anchor is the
// avatar it grows from; the context provides the theme and the picture's address.
QWidget *StreamUserSettingsDialog::openEnlargedAvatar(QWidget *anchor, const StreamViewContext &context,
                                                      const PlatformUser &viewer)
{
    LumoraOverlay::Options options;
    options.barrierColor = QColor(0, 0, 0, static_cast<int>(std::lround(255 * 0.82)));
    options.theme = &context.theme;
    options.fadeIn = std::chrono::milliseconds(260);
    options.fadeOut = std::chrono::milliseconds(320);
    auto *overlay = new StreamEnlargedAvatarOverlay(anchor, options);
    const QSize window = overlay->size();
    // The tighter of the two limits wins: a window of 1000 by 700 allows 860 across and 560 down,
    // so the side is 560, and the remaining height leaves room for the name.
    const qreal side = std::min(window.width() * 0.86, window.height() * 0.8);
    // The avatar with the viewer's name under it.
    auto *shown = new QWidget;
    // Clicks on the picture or the name fall through to the overlay, whose press handler closes
    // it.
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QString name = ensureWellFormedUnicode(viewer.displayName());
    auto *avatar = new StreamUserAvatar(context, viewer, name, side);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    // White in every theme, since the caption stands on the dark barrier and not on a themed
    // surface.
    auto *caption = new LumoraText(context.theme, name, [](const LumoraTextTheme &t) { return t.titleLarge; },
                                   [](const LumoraTheme &) { return QColor(Qt::white); });
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    // The avatar is set before the content, so the first placement already knows which diameter to
    // start from.
    overlay->setAvatar(avatar, side);
    overlay->setContent(shown);
    return overlay;
}

// The shown name, followed by the platform name in brackets when they differ, as in Guest (User1).
// The raw names are compared, and only the text to be shown is made well-formed.
QString StreamUserSettingsDialog::title() const
{
    const PlatformUser resolved = _context.facade.resolveUser(_viewer);
    QString title = ensureWellFormedUnicode(resolved.displayName());
    if (resolved.displayName() != _viewer.displayName())
        title += QStringLiteral(" (") + ensureWellFormedUnicode(_viewer.displayName()) + QLatin1Char(')');
    return title;
}

void StreamUserSettingsDialog::setRoute(LumoraDialogRoute *route)
{
    _route = route;
}

// The global choice comes first, then the facade's voices in their order. A chosen voice that is
// not among them is added at the end, so that refresh() still has an entry to select for it.
QStringList StreamUserSettingsDialog::voiceChoices() const
{
    QStringList choices{QString::fromLatin1(globalVoiceChoice)};
    for (const auto &[id, label] : _context.facade.ttsVoiceOptions())
        choices.append(id);
    if (_voiceOverride && !choices.contains(*_voiceOverride))
        choices.append(*_voiceOverride);
    return choices;
}

QString StreamUserSettingsDialog::voiceLabel(const QString &choice) const
{
    // The global entry names the voice it stands for when one is set, so its label can change
    // while its id stays the same.
    if (choice == QLatin1String(globalVoiceChoice)) {
        const std::optional<QString> global = _context.facade.globalTtsVoiceId();
        if (!global)
            return _context.tr(QStringLiteral("ui.useGlobalVoice_2b3a20"));
        return _context.texts.text(QStringLiteral("ui.useGlobalVoiceNamed"),
                                   {{QStringLiteral("voice"), _context.facade.ttsVoiceLabel(*global)}});
    }
    return _context.facade.ttsVoiceLabel(choice);
}

// Copies the fields to the controls and never the other way. It runs after each edit and on each
// change of the facade, so it has to be cheap to repeat and must not touch the alias text being
// typed.
void StreamUserSettingsDialog::refresh()
{
    _ttsSwitch->setValue(_ttsEnabled);
    _widgetSwitch->setValue(_widgetMessagesEnabled);
    _musicSwitch->setValue(_musicRequestsEnabled);
    _aliasSwitch->setValue(_aliasEnabled);
    // Switching the alias off only disables the field: its text stays, and is there again when the
    // switch goes back on.
    _alias->setEnabled(_aliasEnabled);
    // The controller notifies once a frame while chat flows: the voice list
    // is given only what changed, so an open list is neither laid out again
    // nor filled anew under the pointer.
    const QStringList choices = voiceChoices();
    QStringList labels;
    labels.reserve(choices.size());
    for (const QString &choice : choices)
        labels.append(voiceLabel(choice));
    // Ids alone are not enough: another global voice leaves them equal but changes the first
    // label, and the list has to be filled again to show it.
    if (choices != _voices->items() || labels != _voices->labels())
        _voices->setItems(choices);
    // The value is set after the items, so that the chosen voice is already in the list.
    if (const QString chosen = _voiceOverride.value_or(QString::fromLatin1(globalVoiceChoice));
        _voices->value() != chosen)
        _voices->setValue(chosen);
    if (_messageEvent) {
        // Read from the facade each time, unlike the preferences, because the message's state is
        // not edited here and may change while the dialog is open.
        const MessageModerationDisposition disposition = _context.facade.messageModerationFor(*_messageEvent);
        _spoilerButton->setLabel(_context.tr(disposition == MessageModerationDisposition::spoiler
                                                 ? QStringLiteral("ui.removeSpoiler_87604e")
                                                 : QStringLiteral("ui.markAsSpoiler_e75a84")));
        const bool hidden = disposition == MessageModerationDisposition::hidden;
        _hideButton->setLabel(
            _context.tr(hidden ? QStringLiteral("ui.restoreMessage_efce46") : QStringLiteral("ui.hideMessage_0d641a")));
        // Restoring a message takes the plain look, and hiding it the danger look.
        _hideButton->setVariant(hidden ? LumoraButtonVariant::secondary : LumoraButtonVariant::danger);
    }
}

// Like the three setters after it, this changes only the dialog's own field; nothing reaches the
// facade before submit().
void StreamUserSettingsDialog::setTtsEnabled(bool enabled)
{
    _ttsEnabled = enabled;
    refresh();
}

void StreamUserSettingsDialog::setWidgetMessagesEnabled(bool enabled)
{
    _widgetMessagesEnabled = enabled;
    refresh();
}

void StreamUserSettingsDialog::setMusicRequestsEnabled(bool enabled)
{
    _musicRequestsEnabled = enabled;
    refresh();
}

void StreamUserSettingsDialog::setAliasEnabled(bool enabled)
{
    _aliasEnabled = enabled;
    refresh();
}

// The marker of the global choice is never stored as a voice: it becomes an empty override, which
// refresh() turns back into the marker for the list.
void StreamUserSettingsDialog::chooseVoice(const QString &choice)
{
    if (choice == QLatin1String(globalVoiceChoice))
        _voiceOverride.reset();
    else
        _voiceOverride = choice;
    refresh();
}

// Runs one of the two buttons, true for the spoiler one. The message's state is read at the click
// and not taken from the label.
void StreamUserSettingsDialog::runModerationAction(bool spoilerButton)
{
    if (!_messageEvent)
        return;
    StreamWorkspaceFacade *facade = &_context.facade;
    const MessageModerationDisposition disposition = facade->messageModerationFor(*_messageEvent);
    // The action gets the id and the facade as copies, so it does not need the dialog or its
    // message while it runs.
    const QString eventId = _messageEvent->eventId();
    // Each button undoes only its own state. On a hidden message the hide button restores, while
    // the spoiler button still marks it as a spoiler.
    const bool restore = spoilerButton ? disposition == MessageModerationDisposition::spoiler
                                       : disposition == MessageModerationDisposition::hidden;
    LumoraToastController *toasts = &_context.toasts;
    startStreamAction(
        this,
        [facade, eventId, restore, spoilerButton] {
            if (restore)
                return facade->restoreMessage(eventId);
            return spoilerButton ? facade->markMessageAsSpoiler(eventId) : facade->hideMessage(eventId);
        },
        [toasts](const QString &failure) { toasts->error(failure); },
        [this] { cancel(); });
}

// Sends the edited fields to the facade in two steps, then closes the dialog if it still exists.
QCoro::Task<void> StreamUserSettingsDialog::submit()
{
    QPointer<StreamUserSettingsDialog> self(this);
    StreamWorkspaceFacade &facade = _context.facade;
    // Everything the saves need is copied before the first wait, as the dialog may be closed and
    // destroyed during it; after that only these locals and the facade are used.
    const PlatformUser viewer = _viewer;
    // With the switch off no name is sent, even if the field still holds text. With it on, the
    // text goes as it is, and an empty field gives an empty string, not a missing one.
    const std::optional<QString> customName = _aliasEnabled ? std::optional<QString>(_alias->text()) : std::nullopt;
    const std::optional<QString> voice = _voiceOverride;
    const bool tts = _ttsEnabled;
    const bool widget = _widgetMessagesEnabled;
    const bool music = _musicRequestsEnabled;
    co_await facade.saveUserPreferences(viewer, customName, tts, widget, music);
    // The voice is saved by a call of its own, which starts only once the preferences are done.
    co_await facade.setUserTtsVoiceOverride(viewer, voice);
    if (self)
        self->cancel();
}

// Closes without undoing anything: unsaved edits live only in the fields and go with the dialog.
// It also serves as the plain close after a save or a moderation action.
void StreamUserSettingsDialog::cancel()
{
    if (_route)
        _route->close();
}

#include "moc_stream_user_settings_dialog.cpp"
