/*
 * Builds and paints one entry of the song-request list. The constructor turns the request JSON
 * into texts, an optional link and an optional requester, then lays out child widgets around the
 * callbacks it was given; it reads the pause state once, so a change there needs a new row.
 * Afterwards enter and leave events drive the hover tint and the fading action, and resize events
 * decide how the buttons stand. Layouts, minimum width and stacking share the same width constants
 * and must stay in step. Pressing the artwork of a queued row starts a drag carrying its index and
 * picture.
 */
#include "features/stream/presentation/stream_music_queue_row.h"

#include "ui/design_system/controls/lumora_tween.h"

#include <QGraphicsOpacityEffect>

#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/auth/domain/system_browser.h"
#include "core/common/clock.h"
#include "core/common/well_formed_unicode.h"
#include "features/stream/domain/music_queue_panel_source.h"
#include "features/stream/domain/stream_music_queue_row_model.h"
#include "features/stream/domain/stream_music_queue_state.h"
#include "features/stream/presentation/stream_side_by_side.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_workspace_context.h"

#include <QDrag>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int musicArtworkSize = 60;

// The 60 x 60 artwork with rounded corners: the track's picture, or a
// placeholder with the music icon; on queue rows also the drag handle.
class StreamMusicArtwork final : public QWidget {
public:
    // The picture is a child widget laid over what paintEvent draws; a blank URL or a context
    // without an image source creates no child and leaves the placeholder alone. A missing
    // dragIndex makes the artwork a plain picture: no hand cursor, no hover repaint, no drag.
    StreamMusicArtwork(const StreamWorkspaceContext &context, const QString &artworkUrl, bool playing,
                       std::optional<qsizetype> dragIndex)
        : _musicArtContext(context), _musicArtDragIndex(dragIndex)
    {
        setFixedSize(musicArtworkSize, musicArtworkSize);
        if (context.images && !artworkUrl.trimmed().isEmpty()) {
            auto *image = new LumoraNetworkImage(*context.images, this);
            image->setFit(LumoraImageFit::cover);
            image->setRetryPolicy(std::chrono::seconds(15), 2);
            // An empty painter here, because paintEvent already draws the music icon underneath; a
            // second placeholder would cover it.
            image->setPlaceholder([](QPainter &, const QRectF &) {});
            image->setGeometry(rect());
            QPainterPath rounded;
            rounded.addRoundedRect(QRectF(rect()), 8, 8);
            // The mask clips the child to the same 8 pixel corners that paintEvent fills. It is
            // worked out once, which is enough because the artwork's size is fixed.
            image->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
            // The pointer has to reach the artwork itself, which owns the cursor and the drag.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            image->setUrl(artworkUrl.trimmed());
        }
        if (playing) {
            auto *badge = new StreamPlayingWaveBadge(context, this);
            // Four pixels in from the bottom right corner: with a 24 x 20 badge on 60 x 60
            // artwork, its top left lands at (32, 36).
            badge->move(width() - badge->width() - 4, height() - badge->height() - 4);
        }
        if (dragIndex) {
            setCursor(Qt::OpenHandCursor);
            // Asks Qt for HoverEnter and HoverLeave, which event() turns into repaints so that the
            // underMouse() test in paintEvent is taken again.
            setAttribute(Qt::WA_Hover);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_musicArtContext.theme.theme());
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(rounded, palette.raisedSurface);
        const QRectF iconBox(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
        paintLumoraIcon(painter, iconBox, QStringLiteral("assets/svg/music.svg"), palette.mutedForeground);
        if (_musicArtDragIndex && underMouse()) {
            painter.fillPath(rounded, QColor(0, 0, 0, static_cast<int>(0.56 * 255)));
            paintLumoraIcon(painter, QRectF(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24),
                            QStringLiteral("assets/svg/drag.svg"), QColor(Qt::white));
        }
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

    // A press without a drag index, or with another button, goes to the base class, so history and
    // playing rows built without an index cannot be dragged.
    void mousePressEvent(QMouseEvent *event) override
    {
        // The drag starts at once, without a long press.
        if (!_musicArtDragIndex || event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        // The payload is the index as decimal text, so row 3 sends "3". It is the position given
        // at construction and does not follow later changes in the queue.
        mime->setData(QString::fromLatin1(streamMusicQueueRowMime), QByteArray::number(*_musicArtDragIndex));
        drag->setMimeData(mime);
        // The row's layout made the row this widget's parent, so grab() captures the whole row,
        // not just the artwork.
        if (QWidget *row = parentWidget()) {
            drag->setPixmap(streamMusicQueueDragImage(row->grab()));
            drag->setHotSpot((event->position() * streamMusicQueueDragScale).toPoint());
        }
        // exec holds this handler until the drop or the cancel, while other events are still
        // handled. A line added after it could not count on the row still existing.
        drag->exec(Qt::MoveAction);
    }

private:
    // Held by reference, so the context must outlive the artwork; paintEvent resolves the palette
    // from it on each paint.
    const StreamWorkspaceContext &_musicArtContext;
    std::optional<qsizetype> _musicArtDragIndex;
};

// These metrics feed both the layouts and the sums in minimumWidth and placeButtons. A margin or
// gap changed in a layout alone would make those sums wrong.
constexpr int musicChipLeftMargin = 4;
constexpr int musicChipRightMargin = 8;
constexpr int musicChipSpacing = 6;
constexpr int musicRowMargin = 12;
constexpr int musicRowSpacing = 12;
constexpr int musicChipGap = 8;
constexpr int musicChipLineGap = 6;
constexpr int musicRequesterChipMaximum = 180;
// Used in the width sums only and not applied to the buttons, so it has to match the width they
// really take.
constexpr int musicIconButton = 32;
constexpr int musicTopLineSpacing = 4;
// The least room the title keeps beside the two buttons standing side by
// side; a narrower row stands them one above the other.
constexpr int musicTitleRoom = 120;

// A pill 24 high: an icon or avatar, then a short text. A requester's name
// is cut when the row is short of room; the provider's label never is. A
// chip that opens something is a button named by its text to assistive
// technology; any other is a text.
class StreamMusicChip final : public QWidget, public LumoraAccessibleSubject {
public:
    StreamMusicChip(LumoraThemeScope &theme, QWidget *lead, const QString &text, bool muted, bool bold)
        : _musicChipTheme(theme)
    {
        setFixedHeight(24);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(musicChipLeftMargin, 2, musicChipRightMargin, 2);
        line->setSpacing(musicChipSpacing);
        line->addWidget(lead);
        auto *label = new LumoraText(
            theme, text,
            [bold](const LumoraTextTheme &t) { return bold ? t.labelSmall.withWeight(700) : t.labelSmall; },
            muted ? LumoraText::Color(LumoraTextColor::muted) : LumoraText::Color(LumoraTextColor::primary));
        // Without a minimum of zero the text's own minimum could hold the chip wide; this lets the
        // layout squeeze a long name. keepWhole raises it again for the provider.
        label->setMinimumWidth(0);
        line->addWidget(label, 1);
        _musicChipLabel = label;
    }

    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts;
        // The role is worked out from the callback at each query, so assigning onPressed after
        // construction is enough to turn the text into a button.
        facts.role = onPressed ? QAccessible::Button : QAccessible::StaticText;
        facts.name = _musicChipLabel->text();
        facts.leaf = true;
        return facts;
    }
    void accessiblePress(int item) override
    {
        // Runs the same callback as a left click, and just for a negative item; an empty callback
        // makes the request do nothing.
        if (item < 0 && onPressed)
            onPressed();
    }

    // The label keeps its whole width: the chip does not shrink below it.
    void keepWhole()
    {
        _musicChipLabel->setMinimumWidth(_musicChipLabel->sizeHint().width());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The minimum is a measured pixel width and goes stale when the theme brings another font,
        // so it is measured again on each change.
        connect(&_musicChipTheme, &LumoraThemeScope::changed, this,
                [this] { _musicChipLabel->setMinimumWidth(_musicChipLabel->sizeHint().width()); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumoraWorkspacePalette::resolve(_musicChipTheme.theme()).raisedSurface);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (onPressed && event->button() == Qt::LeftButton)
            onPressed();
    }

public:
    // Empty by default, which makes the chip inert. The row sets it once it knows whom the chip
    // stands for.
    std::function<void()> onPressed;

private:
    LumoraThemeScope &_musicChipTheme;
    LumoraText *_musicChipLabel = nullptr;
};

// Matches the exact lower-case keys. A missing provider compares unequal to each of them and, like
// an unknown one, ends at the Spotify icon.
QString streamMusicProviderIcon(const std::optional<QString> &provider)
{
    if (provider == QStringLiteral("youtube"))
        return QStringLiteral("assets/svg/youtube.svg");
    if (provider == QStringLiteral("vk"))
        return QStringLiteral("assets/svg/vk-music.svg");
    if (provider == QStringLiteral("yandex"))
        return QStringLiteral("assets/svg/yandex-music.svg");
    return QStringLiteral("assets/svg/spotify.svg");
}

} // namespace

StreamPlayingWaveBadge::StreamPlayingWaveBadge(const StreamWorkspaceContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setFixedSize(24, 20);
    // The badge covers part of the artwork, so a press on it must pass through for the drag to
    // start there too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

StreamPlayingWaveBadge::~StreamPlayingWaveBadge() = default;

// The sine is mapped from -1..1 to 0..1, then to 0.36..1, which gives heights from 6.88 to 12. Bar
// 0 at t = 0 has sine 0, so 4 + 8 * 0.68 = 9.44. Each further bar runs 0.96 radians ahead, which
// makes the wave travel, and t from 0 to 1 is one full period, so the cycle repeats without a
// jump.
double StreamPlayingWaveBadge::barHeight(int bar, double t)
{
    return 4 + 8 * (0.36 + 0.64 * (1 + std::sin(2 * std::numbers::pi * t + 0.96 * bar)) / 2);
}

void StreamPlayingWaveBadge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Ticks run just while the badge is shown, about 30 a second, and the check keeps a repeated
    // show event from starting a second ticker. The callback merely asks for a repaint: the phase
    // comes from the clock in paintEvent, so a late tick does not slow the wave.
    if (!_ticker)
        _ticker = _context.clock.periodic(std::chrono::milliseconds(33), [this] { update(); });
}

void StreamPlayingWaveBadge::hideEvent(QHideEvent *event)
{
    // Emptying the ticker is also what lets the next showEvent start a new one.
    _ticker.reset();
    QWidget::hideEvent(event);
}

void StreamPlayingWaveBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.72 * 255)));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const auto cycleMicros = std::chrono::duration_cast<std::chrono::microseconds>(cycle).count();
    // The remainder places the clock within the cycle and gives t from 0 up to, but not including,
    // 1. monotonicNow must count in microseconds, as cycleMicros does. Badges on the same clock
    // move in phase.
    const double t = static_cast<double>(_context.clock.monotonicNow().count() % cycleMicros) / cycleMicros;
    painter.setBrush(QColor(255, 255, 255, static_cast<int>(0.96 * 255)));
    const double inner = width() - 8;
    // With a width of 24 the inner room is 16 and the step 14 / 3, about 4.67. The four bars, each
    // 2 wide, start at 4, 8.67, 13.33 and 18, so the last ends 4 pixels before the right edge.
    const double step = (inner - 2) / 3;
    for (int bar = 0; bar < 4; ++bar) {
        const double h = std::min<double>(height() - 8, barHeight(bar, t));
        painter.drawRoundedRect(QRectF(4 + bar * step, height() - 4 - h, 2, h), 2, 2);
    }
}

// The request is moved into _request before the body runs, so the body must read the member and
// not the emptied parameter. The source is asked for the pause state and not kept. Callbacks are
// copied into the buttons and the menu, so the caller's Actions need not outlive this call.
StreamMusicQueueRow::StreamMusicQueueRow(const StreamWorkspaceContext &context, MusicQueuePanelSource &source,
                                         Json request, bool nowPlaying, std::optional<qsizetype> queueIndex,
                                         Actions actions, QWidget *parent)
    : QWidget(parent), _context(context), _request(std::move(request)), _nowPlaying(nowPlaying),
      _queueIndex(queueIndex)
{
    const StreamMusicQueueRowModel model = StreamMusicQueueRowModel::of(_request, nowPlaying, source.playbackPaused());
    _playing = model.playing;
    _title = ensureWellFormedUnicode(model.title.value_or(context.text(QStringLiteral("ui.musicRequest_ae9804"))));
    _subtitle = ensureWellFormedUnicode(model.subtitle(model.statusKey ? context.text(*model.statusKey) : QString()));
    // An empty result leaves the open entry out of the menu and makes openExternal do nothing.
    _externalUri = streamMusicExternalUri(musicStateMap(_request, "track"), model.provider);
    _requester = streamMusicRequester(_request);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(musicRowMargin, 8, musicRowMargin, 8);
    line->setSpacing(musicRowSpacing);
    _artwork = new StreamMusicArtwork(context, model.artworkUrl, _playing, queueIndex);
    line->addWidget(_artwork, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(musicTopLineSpacing);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new LumoraText(
        context.theme, _title, [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
        LumoraTextColor::primary);
    // Title and subtitle take more lines before they are cut: the title a
    // second, the subtitle (artists, album and status) a third, as a panel
    // at its narrowest leaves them little more than a hundred pixels.
    title->setWrap(true);
    title->setMaximumLines(2);
    title->setMinimumWidth(0);
    texts->addWidget(title);
    if (!_subtitle.isEmpty()) {
        auto *subtitle = new LumoraText(
            context.theme, _subtitle, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        subtitle->setWrap(true);
        subtitle->setMaximumLines(3);
        subtitle->setMinimumWidth(0);
        texts->addWidget(subtitle);
    }
    // The texts stay at the top when the buttons' column is the taller.
    texts->addStretch(1);
    top->addLayout(texts, 1);
    // The hover action and the track menu, side by side at the line's end,
    // or the menu above the hover action in a narrow row (placeButtons).
    _buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    _buttons->setSpacing(musicTopLineSpacing);
    top->addLayout(_buttons);
    top->setAlignment(_buttons, Qt::AlignTop);

    // The playing row offers skip, a queued row with an index offers remove. Any other row, or one
    // whose callback is empty, gets no hover action; _hoverAction and _hoverFade then both stay
    // null, which the other methods check for.
    if (nowPlaying && actions.skip) {
        _hoverAction = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/skip-next.svg"),
                                                     context.text(QStringLiteral("ui.skipCurrentSong_15fd19")));
        connect(_hoverAction, &LumoraWorkspaceIconButton::pressed, this, [skip = actions.skip] { skip(); });
    } else if (!nowPlaying && queueIndex && actions.remove) {
        _hoverAction = new LumoraWorkspaceIconButton(context.theme, QStringLiteral("assets/svg/close.svg"),
                                                     context.text(QStringLiteral("ui.removeFromQueue_3d2dc5")));
        connect(_hoverAction, &LumoraWorkspaceIconButton::pressed, this, [remove = actions.remove] { remove(); });
    }
    if (_hoverAction) {
        // Kept in the layout while hidden so that the texts do not jump.
        QSizePolicy policy = _hoverAction->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        _hoverAction->setSizePolicy(policy);
        _hoverAction->hide();
        _buttons->addWidget(_hoverAction);
        // The button takes ownership of the effect, so the raw pointer captured by the tween's
        // step below is valid as long as the button is. Opacity starts at 0 to match the hidden
        // state.
        auto *effect = new QGraphicsOpacityEffect(_hoverAction);
        effect->setOpacity(0);
        _hoverAction->setGraphicsEffect(effect);
        _hoverFade = new LumoraTween(*this, context.theme, std::chrono::milliseconds(120));
        _hoverFade->setOnStep([this, effect] { effect->setOpacity(_hoverFade->value()); });
        // A fully transparent button would still take clicks, so it is hidden once the fade-out
        // ends. The target is checked because the pointer may have come back meanwhile; the tween
        // then finishes towards 1 and the button must stay.
        _hoverFade->setOnFinished([this] {
            if (_hoverFade->target() <= 0)
                _hoverAction->hide();
        });
    }

    // Repeat is offered on each row, skip and remove wherever their callback is set. The menu can
    // therefore hold an entry that the hover action lacks, such as remove on the playing row.
    QList<LumoraActionMenuItem> items;
    items.append({context.text(QStringLiteral("ui.repeat_659eba")), QStringLiteral("assets/svg/refresh.svg"),
                  actions.repeat, false, false});
    if (actions.skip)
        items.append({context.text(QStringLiteral("ui.skip_3da474")), QStringLiteral("assets/svg/skip-next.svg"),
                      actions.skip, false, false});
    if (actions.remove)
        items.append({context.text(QStringLiteral("ui.removeFromQueue_3d2dc5")), QStringLiteral("assets/svg/minus.svg"),
                      actions.remove, false, false});
    if (_externalUri) {
        // The entry may be chosen after the row is gone, for instance when the list was rebuilt;
        // the guarded pointer is then null and nothing happens.
        QPointer<StreamMusicQueueRow> alive(this);
        items.append({context.text(QStringLiteral("ui.open_cf9b77")), QStringLiteral("assets/svg/external-link.svg"),
                      [alive] {
                          if (alive)
                              alive->openExternal();
                      },
                      false, true});
    }
    _menu = new LumoraActionMenuButton(context.theme, items, context.text(QStringLiteral("ui.trackActions_84a2cd")));
    _buttons->addWidget(_menu);
    column->addLayout(top);

    const Json requesterMap = musicStateMap(_request, "requester");
    std::optional<PlatformUser> resolved;
    if (_requester)
        resolved = context.facade.resolveUser(*_requester);
    // A resolved user's current name wins over the one stored in the request.
    _requesterName = resolved ? resolved->displayName() : musicStateTrimmedText(requesterMap, "displayName");
    _requesterName = ensureWellFormedUnicode(_requesterName);
    StreamMusicChip *requesterChip = nullptr;
    // Without a name there is no chip, and the pair below receives a null first widget.
    if (!_requesterName.isEmpty()) {
        // Falls back separately from the name: a resolved user without an avatar still gets the
        // one from the request.
        QString avatar = resolved && resolved->avatarUrl() ? *resolved->avatarUrl()
                                                           : musicStateTrimmedText(requesterMap, "avatarUrl");
        avatar = context.facade.resolvePlatformMediaUrl(avatar);
        requesterChip = new StreamMusicChip(context.theme,
                                            new StreamUserAvatar(context.theme, context.images, avatar, _requesterName,
                                                                 StreamAvatarTone::neutral(), 16),
                                            _requesterName, false, false);
        requesterChip->setMaximumWidth(musicRequesterChipMaximum);
        // A request may carry a name but no usable identity. Its chip then stays plain text, as
        // there is no user whose settings could be opened.
        if (_requester) {
            requesterChip->setCursor(Qt::PointingHandCursor);
            requesterChip->setToolTip(context.text(QStringLiteral("ui.userSettings_f2b853")));
            requesterChip->onPressed = [this, user = *_requester] {
                if (_context.openViewerSettings)
                    _context.openViewerSettings(user);
            };
        }
    }
    auto *providerIcon =
        new LumoraSvgIcon(streamMusicProviderIcon(model.provider), 14, context.theme.palette().textPrimary);
    // The tint follows the theme: a row built under one theme stays readable under the other.
    connect(&context.theme, &LumoraThemeScope::changed, providerIcon,
            [providerIcon, &theme = context.theme] { providerIcon->setColor(theme.palette().textPrimary); });
    auto *providerChip = new StreamMusicChip(context.theme, providerIcon, model.providerLabel, true, true);
    providerChip->keepWhole();
    // A narrow row puts the provider under the requester rather than cut either.
    _chips = new StreamSideBySide(requesterChip, providerChip, musicChipGap, musicChipLineGap);
    column->addWidget(_chips);
    line->addLayout(column, 1);

    // paintEvent resolves its colours afresh, so a repaint is enough to take over a new theme;
    // qOverload picks the update() without arguments.
    connect(&context.theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Works from fonts and constants alone, so no row has to exist. The fixed part is 24 + 60 + 12 =
// 96. If the widest provider label were 50 wide and an average character 6, the chips would need
// 18 + 14 + 50 = 82 and 18 + 16 + 72 = 106, and the result would be 96 + 106 = 202.
int StreamMusicQueueRow::minimumWidth(const StreamWorkspaceContext &context)
{
    const LumoraTextTheme &type = context.theme.textTheme();
    // The weights mirror the chips: bold for the provider, regular for the requester. Measuring
    // the provider in regular would come out too narrow for a label that is never cut.
    const QFontMetricsF label(context.theme.font(type.labelSmall.withWeight(700)));
    const QFontMetricsF name(context.theme.font(type.labelSmall));
    qreal widestProvider = 0;
    for (const char *provider : {"youtube", "vk", "yandex", "spotify"})
        widestProvider =
            std::max(widestProvider, label.horizontalAdvance(streamMusicProviderLabel(QString::fromLatin1(provider))));
    const qreal chipFrame = musicChipLeftMargin + musicChipSpacing + musicChipRightMargin;
    const qreal providerChip = chipFrame + 14 + std::ceil(widestProvider);
    const qreal requesterChip =
        std::min<qreal>(musicRequesterChipMaximum, chipFrame + 16 + std::ceil(name.averageCharWidth() * 12));
    // The chips stand one above the other when they do not fit side by side.
    const qreal column = std::max({providerChip, requesterChip, qreal(musicTopLineSpacing + musicIconButton)});
    return static_cast<int>(std::ceil(2 * musicRowMargin + musicArtworkSize + musicRowSpacing + column));
}

bool StreamMusicQueueRow::chipsStacked() const
{
    return _chips->isStacked();
}

bool StreamMusicQueueRow::buttonsStacked() const
{
    // The layout's direction is the sole record of the stacking. A row without a hover action
    // keeps its first direction and answers false at any width.
    return _buttons->direction() == QBoxLayout::BottomToTop;
}

void StreamMusicQueueRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void StreamMusicQueueRow::placeButtons()
{
    // The menu alone has nothing to be stacked with.
    if (!_hoverAction)
        return;
    // Measures the title's room as if the buttons stood side by side, whatever they do now, so the
    // answer depends on the width alone and cannot flip back and forth. The fixed parts take 96 +
    // 72 = 168: a row 288 wide leaves 120 and keeps them side by side, one of 287 leaves 119 and
    // stacks them.
    const int beside = width() - (2 * musicRowMargin + musicArtworkSize + musicRowSpacing)
                       - 2 * (musicTopLineSpacing + musicIconButton);
    // Stacked bottom to top: the menu, added last, stands above the hover action.
    const auto direction = beside < musicTitleRoom ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight;
    if (_buttons->direction() != direction)
        _buttons->setDirection(direction);
}

QString StreamMusicQueueRow::titleText() const
{
    return _title;
}

QString StreamMusicQueueRow::subtitleText() const
{
    return _subtitle;
}

void StreamMusicQueueRow::openExternal()
{
    if (!_externalUri)
        return;
    // A missing browser and a failed open end alike, in the message below.
    const bool opened = _context.browser && _context.browser->open(*_externalUri);
    if (!opened)
        _context.showSnack(QStringLiteral("ui.couldNotOpenThisTrackInThe_142403"));
}

void StreamMusicQueueRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void StreamMusicQueueRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

qreal StreamMusicQueueRow::hoverActionOpacity() const { return _hoverFade ? _hoverFade->value() : 0.0; }

// Repeated calls with the same state return early, so the fade is not started anew. The button is
// shown before the fade in, as a hidden one would fade unseen; on leaving, hiding is left to the
// tween's finish handler.
void StreamMusicQueueRow::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    if (_hoverAction) {
        if (hovered)
            _hoverAction->show();
        _hoverFade->setTarget(hovered);
    }
    update();
}

void StreamMusicQueueRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_context.theme.theme());
    // The playing tint takes precedence, so hovering does not change the background of that row.
    if (_nowPlaying) {
        QColor tint = palette.raisedSurface;
        tint.setAlphaF(0.84);
        painter.fillRect(rect(), tint);
    } else if (_hovered) {
        QColor tint = palette.pressedSurface;
        tint.setAlphaF(0.4);
        painter.fillRect(rect(), tint);
    }
    // Drawn last so that the tint does not cover it: in a row 80 high it fills the line at y = 79.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette.divider);
}

// Sizes the new pixmap in device pixels but draws in logical ones. A 400 x 76 row at pixel ratio 2
// arrives as 800 x 152; if the scale were 1.5, the result would be 1200 x 228 pixels, painted as
// 600 x 114 logical units.
QPixmap streamMusicQueueDragImage(const QPixmap &row)
{
    // The lifted row: slightly enlarged and slightly translucent.
    const QSizeF logical = QSizeF(row.size()) / row.devicePixelRatio();
    const QSize scaled = (QSizeF(row.size()) * streamMusicQueueDragScale).toSize();
    QPixmap lifted(scaled);
    // Set before the painter opens, so that the painter works in logical units; otherwise the row
    // would fill just a part of the pixmap on a dense screen.
    lifted.setDevicePixelRatio(row.devicePixelRatio());
    // A new pixmap's contents are undefined, and the translucent drawing would let them show
    // through.
    lifted.fill(Qt::transparent);
    QPainter painter(&lifted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.96);
    painter.drawPixmap(QRectF(QPointF(0, 0), logical * streamMusicQueueDragScale), row, QRectF(row.rect()));
    // Painting must be finished before the pixmap is handed out, since the painter would otherwise
    // still be active on it at the return.
    painter.end();
    return lifted;
}

#include "moc_stream_music_queue_row.cpp"
