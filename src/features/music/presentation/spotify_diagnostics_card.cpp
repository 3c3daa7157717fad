/*
 * Builds a query field and a play button once, then lets apply() bring the rest in line with the
 * state it is given. The header is replaced when the expanded flag differs from the one last
 * shown, and the result row is rebuilt on each call. Pointers taken from toggleButton(),
 * resultTitle() or resultLine() can therefore go stale after the next apply(), while the field,
 * the play button and the area stay for the life of the card.
 */
#include "features/music/presentation/spotify_diagnostics_card.h"

#include "features/music/presentation/spotify_track_artwork.h"
#include "features/music_screen/presentation/music_diagnostics_header.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SpotifyDiagnosticsCard::SpotifyDiagnosticsCard(const SpotifyScreenContext &context, const QString &sampleQuery,
                                               std::function<void()> onToggle, std::function<void()> onPlay,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _onToggle(std::move(onToggle))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(context.theme, this);
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    card->setContent(content);

    _area = new QWidget(content);
    auto *areaColumn = new QVBoxLayout(_area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _field = new LumoraTextField(context.theme, std::nullopt, 1, _area);
    // The sample is real text, not just a hint, so query() returns it before anything has been
    // typed. The placeholder repeats it for a field that has been cleared.
    _field->input()->setText(sampleQuery);
    _field->input()->setPlaceholder(sampleQuery);
    _field->input()->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
    row->addWidget(_field, 1);
    _play = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.play_5d12bd")), LumoraButtonVariant::primary,
                             LumoraButtonSize::medium, _area);
    _play->setLeadingIcon(QStringLiteral("assets/svg/play.svg"));
    row->addWidget(_play, 0, Qt::AlignVCenter);
    areaColumn->addLayout(row);
    // The button and Enter run the same callback. Without one neither is connected, since calling
    // an empty std::function would throw.
    if (onPlay) {
        connect(_play, &LumoraButton::clicked, this, onPlay);
        connect(_field->input(), &LumoraInput::submitted, this, [onPlay] { onPlay(); });
    }
    column->addWidget(_area);
    // The field is off while a search runs: Enter there keeps the caret.
    new LumoraFocusReturn(_area);
}

LumoraInput *SpotifyDiagnosticsCard::queryInput() const { return _field->input(); }

QString SpotifyDiagnosticsCard::query() const { return _field->input()->text(); }

void SpotifyDiagnosticsCard::setQuery(const QString &text) { _field->input()->setText(text); }

void SpotifyDiagnosticsCard::apply(const State &state)
{
    // The area sits in the content widget's column, so that column is reached through its parent.
    // The cast is unchecked: the area's parent must keep a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(_area->parentWidget()->layout());
    // An empty optional differs from both true and false, so the first call builds a header even
    // for a collapsed card. After that, false followed by false leaves it alone.
    if (_shownExpanded != state.expanded) {
        _shownExpanded = state.expanded;
        if (_header) {
            column->removeWidget(_header);
            _header->hide();
            // The toggle button inside this header may be what led here, through _onToggle and the
            // owner's next apply(). Deferred deletion lets its click handler finish first.
            _header->deleteLater();
        }
        auto *header = new MusicDiagnosticsHeader(
            _context.musicView(), std::nullopt, _context.tr(QStringLiteral("ui.runAManualSpotifySearchAndPlayback_1ff1ff")),
            state.expanded, _onToggle, _area->parentWidget());
        _header = header;
        _toggle = header->toggleButton();
        column->insertWidget(0, _header);
    }
    // Collapsing hides the area instead of destroying it, so the typed query survives.
    _area->setVisible(state.expanded);
    const bool usable = state.linked && !state.busy;
    _field->setEnabled(usable);
    _play->setEnabled(usable);

    // The old row goes even if the result is unchanged. Clearing the pointers makes the accessors
    // return null when no new row follows.
    if (_result) {
        _result->hide();
        _result->deleteLater();
        _result = nullptr;
        _resultTitle = _resultLine = nullptr;
    }
    if (!state.lastTestResult)
        return;
    const SpotifyPrototypePlayResult &result = *state.lastTestResult;
    _result = new QWidget(_area);
    auto *row = new QHBoxLayout(_result);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new SpotifyTrackArtwork(_context.theme, _context.images, result.track, 48, _result));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _resultTitle = new LumoraText(_context.theme, result.track.name, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                  LumoraTextColor::primary, _result);
    _resultLine = new LumoraText(_context.theme,
                                 _context.translator.text(QStringLiteral("ui.spotifyPlaybackStartedOn"),
                                                          {{QStringLiteral("artist"), result.track.artistText()},
                                                           {QStringLiteral("device"), result.device.name}}),
                                 [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, _result);
    texts->addWidget(_resultTitle);
    texts->addWidget(_resultLine);
    row->addLayout(texts, 1);
    static_cast<QVBoxLayout *>(_area->layout())->addWidget(_result);
}

#include "moc_spotify_diagnostics_card.cpp"
