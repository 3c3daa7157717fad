#pragma once

#include "features/music/domain/spotify_prototype_play_result.h"
#include "features/music/presentation/spotify_screen_context.h"

#include <QWidget>

#include <functional>
#include <optional>

class LumoraButton;
class LumoraInput;
class LumoraText;
class LumoraTextField;

// The developer's test search-and-play: a collapsible area with a query
// field, a play button and the track that last started.
class SpotifyDiagnosticsCard final : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool linked = false;
        bool busy = false;
        bool expanded = false;
        std::optional<SpotifyPrototypePlayResult> lastTestResult;
    };

    SpotifyDiagnosticsCard(const SpotifyScreenContext &context, const QString &sampleQuery, std::function<void()> onToggle,
                           std::function<void()> onPlay, QWidget *parent = nullptr);

    void apply(const State &state);
    // The query as typed (the field keeps its text while the card changes).
    QString query() const;
    void setQuery(const QString &text);

    LumoraButton *toggleButton() const { return _toggle; }
    LumoraButton *playButton() const { return _play; }
    LumoraInput *queryInput() const;
    QWidget *testArea() const { return _area; }
    // The last result's track name and its line, or none.
    LumoraText *resultTitle() const { return _resultTitle; }
    LumoraText *resultLine() const { return _resultLine; }

private:
    SpotifyScreenContext _context;
    std::function<void()> _onToggle;
    QWidget *_header = nullptr;
    LumoraButton *_toggle = nullptr;
    QWidget *_area;
    LumoraTextField *_field;
    LumoraButton *_play;
    QWidget *_result = nullptr;
    LumoraText *_resultTitle = nullptr;
    LumoraText *_resultLine = nullptr;
    std::optional<bool> _shownExpanded;
};
