#pragma once

#include "features/music_links/domain/music_link_track.h"
#include "features/music_screen/presentation/music_page_section.h"

#include <functional>
#include <optional>

class LumoraButton;
class LumoraText;
class LumoraTextField;
class MusicResolvedTrackPreview;
struct MusicViewContext;

// The test area of a link page (YouTube, VK Music, Yandex Music): the
// collapsible header and, while open, the page's link field with the Resolve
// button, the resolved track with its queue action and the page's error line.
// The page keeps the link field (what was typed stays) and takes it back
// before this card goes away.
class MusicLinkTestCard final : public MusicPageSection {
    Q_OBJECT

public:
    struct Model {
        QString subtitle;
        bool expanded = false;
        bool busy = false;
        std::optional<MusicLinkTrack> resolved;
        bool queueEnabled = false;
        std::optional<QString> error;
        // Names of the Resolve button and the error line.
        QString resolveName;
        QString errorName;
    };
    struct Actions {
        std::function<void()> toggle;
        std::function<void()> resolve;
        std::function<void()> queue;
    };

    MusicLinkTestCard(const MusicViewContext &context, LumoraTextField *link, const Model &model, Actions actions,
                      QWidget *parent = nullptr);

    LumoraButton *resolveButton() const { return _resolve; }
    MusicResolvedTrackPreview *preview() const { return _preview; }

private:
    LumoraButton *_resolve = nullptr;
    MusicResolvedTrackPreview *_preview = nullptr;
};
