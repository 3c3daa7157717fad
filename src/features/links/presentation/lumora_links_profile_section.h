#pragma once

#include "features/links/presentation/lumora_links_pieces.h"

class LumoraLinksDraftInput;
class LumoraLinksEditorState;
class LumoraLinksMediaField;
struct LumoraLinksViewContext;

// The slug the streamer types: lower case, and only a-z, 0-9, "_" and "-".
QString lumoraLinksFilterSlug(const QString &typed);

// The profile section: the page address and display name, then the avatar
// and cover images.
class LumoraLinksProfileSection final : public LumoraLinksSectionView {
    Q_OBJECT

public:
    LumoraLinksProfileSection(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                              QWidget *parent = nullptr);

    void refresh() override;
    LumoraLinksDraftInput *slugField() const { return _slug; }
    LumoraLinksDraftInput *displayNameField() const { return _displayName; }
    LumoraLinksMediaField *avatarField() const { return _avatar; }
    LumoraLinksMediaField *coverField() const { return _cover; }

private:
    LumoraLinksEditorState &_state;
    LumoraLinksDraftInput *_slug;
    LumoraLinksDraftInput *_displayName;
    LumoraLinksMediaField *_avatar;
    LumoraLinksMediaField *_cover;
};

// The settings section: the publication switches and the note that the page
// is a local draft (there is no publishing action).
class LumoraLinksSettingsSection final : public LumoraLinksSectionView {
    Q_OBJECT

public:
    LumoraLinksSettingsSection(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                               QWidget *parent = nullptr);

    void refresh() override;
    LumoraLinksSwitchRow *pageEnabledRow() const { return _pageEnabled; }
    LumoraLinksSwitchRow *allowIndexingRow() const { return _allowIndexing; }

private:
    LumoraLinksEditorState &_state;
    LumoraLinksSwitchRow *_pageEnabled;
    LumoraLinksSwitchRow *_allowIndexing;
};
