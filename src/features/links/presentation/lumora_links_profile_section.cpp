/*
 * Builds two sections of the links page editor, one for the address, name and images and one for
 * the publication switches. Each control starts with its value from the state's draft and sends
 * edits back through LumoraLinksEditorState::change(). In the other direction refresh() copies the
 * current draft into the same controls, so neither section keeps a draft of its own. Both hold the
 * state by reference, so it has to outlive them.
 */
#include "features/links/presentation/lumora_links_profile_section.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/presentation/lumora_links_draft_input.h"
#include "features/links/presentation/lumora_links_media_field.h"
#include "features/links/presentation/lumora_links_view_context.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

// Drops characters outside the set rather than replacing them, so "My Page!" becomes "mypage" with
// no dash for the space. The result is empty when nothing typed belongs to the set.
QString lumoraLinksFilterSlug(const QString &typed)
{
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9_-]"));
    // Lower case comes first because the pattern lists only small letters: without it "My" would
    // lose its capital and become "y".
    return typed.toLower().remove(outside);
}

LumoraLinksProfileSection::LumoraLinksProfileSection(const LumoraLinksViewContext &context,
                                                     LumoraLinksEditorState &state, QWidget *parent)
    : LumoraLinksSectionView(parent), _state(state)
{
    const LumoraLinksDraft &draft = state.draft();
    LumoraLinksDraftInput::Options slugOptions;
    slugOptions.prefix = state.settings().linksDomain + QLatin1Char('/');
    slugOptions.hint = QStringLiteral("your-name");
    slugOptions.length = 40;
    slugOptions.counter = true;
    slugOptions.translator = &context.translator;
    // The callback runs after the constructor has returned, so it holds a pointer to the context,
    // which must live as long as the field.
    const LumoraLinksViewContext *view = &context;
    _slug = new LumoraLinksDraftInput(
        context.theme, context.text("slug"), draft.slug,
        [this, view](const QString &text) {
            // Typing "My Page" stores "mypage" and shows the note with both texts. A further "s"
            // gives "mypages", which the filter leaves alone, so neither branch below runs and the
            // note stays. Emptying the field clears it. A lone "!" also filters to nothing, but
            // the typed text is not empty, so it gets the note.
            const QString slug = lumoraLinksFilterSlug(text);
            _state.change([&](LumoraLinksDraft &edited) { edited.slug = slug; });
            // The field shows the filtered slug even when the draft already held it.
            _slug->setValue(slug);
            // Say what the filter did and why; the note stays while the
            // streamer goes on typing and goes with the address.
            if (slug.isEmpty() && text.isEmpty())
                _slug->setNote(QString());
            else if (slug != text)
                _slug->setNote(view->translator.text(QStringLiteral("lumora_links.slugChanged"),
                                                     {{QStringLiteral("typed"), text}, {QStringLiteral("slug"), slug}}));
        },
        slugOptions);
    LumoraLinksDraftInput::Options nameOptions;
    nameOptions.length = 70;
    nameOptions.counter = true;
    nameOptions.translator = &context.translator;
    // Unlike the address, the name goes into the draft exactly as the field reports it.
    _displayName = new LumoraLinksDraftInput(
        context.theme, context.text("displayName"), draft.displayName,
        [this](const QString &text) { _state.change([&](LumoraLinksDraft &edited) { edited.displayName = text; }); },
        nameOptions);
    // Both media fields are built alike; the setter passed last decides which id of the draft a
    // change is written to.
    _avatar = new LumoraLinksMediaField(context, state, context.text("avatar"), draft.avatarMediaId,
                                        [](LumoraLinksDraft &edited, const QString &id) { edited.avatarMediaId = id; });
    _cover = new LumoraLinksMediaField(context, state, context.text("cover"), draft.coverMediaId,
                                       [](LumoraLinksDraft &edited, const QString &id) { edited.coverMediaId = id; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(LumoraLinksPieces::group(context.theme, context.text("identity"), context.text("identityHint"),
                                               LumoraLinksPieces::column(12, {_slug, _displayName})));
    layout->addWidget(LumoraLinksPieces::group(context.theme, context.text("images"), context.text("imagesHint"),
                                               LumoraLinksPieces::column(16, {_avatar, _cover})));
}

void LumoraLinksProfileSection::refresh()
{
    const LumoraLinksDraft &draft = _state.draft();
    _slug->setValue(draft.slug);
    _displayName->setValue(draft.displayName);
    _avatar->setMediaId(draft.avatarMediaId);
    _cover->setMediaId(draft.coverMediaId);
}

LumoraLinksSettingsSection::LumoraLinksSettingsSection(const LumoraLinksViewContext &context,
                                                       LumoraLinksEditorState &state, QWidget *parent)
    : LumoraLinksSectionView(parent), _state(state)
{
    const LumoraLinksDraft &draft = state.draft();
    _pageEnabled = new LumoraLinksSwitchRow(context.theme, context.text("pageEnabled"), draft.pageEnabled, [this](bool on) {
        _state.change([&](LumoraLinksDraft &edited) { edited.pageEnabled = on; });
    });
    _allowIndexing = new LumoraLinksSwitchRow(context.theme, context.text("allowIndexing"), draft.allowIndexing,
                                              [this](bool on) {
                                                  _state.change([&](LumoraLinksDraft &edited) { edited.allowIndexing = on; });
                                              });
    // The column adds no spacing of its own, so the two gaps place the hint: 8 px under the page
    // switch it belongs to and 16 px above the indexing switch.
    auto *switches = LumoraLinksPieces::column(0, {_pageEnabled, LumoraLinksPieces::gap(8),
                                                   LumoraLinksPieces::muted(context.theme, context.text("pageDisabledHint")),
                                                   LumoraLinksPieces::gap(16), _allowIndexing});

    auto *note = new QWidget;
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(10);
    // Stretch 0 and top alignment keep the icon beside the first line of the note when the text,
    // which takes the remaining width, wraps.
    noteRow->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/info.svg"), 20, context.theme.theme().accent()), 0,
                       Qt::AlignTop);
    noteRow->addWidget(LumoraLinksPieces::muted(context.theme, context.text("publicationNote")), 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(LumoraLinksPieces::group(context.theme, context.text("publicationSettings"),
                                               context.text("publicationSettingsHint"), switches));
    layout->addWidget(LumoraLinksPieces::group(context.theme, context.text("publication"),
                                               context.text("publicationHint"), note));
}

void LumoraLinksSettingsSection::refresh()
{
    _pageEnabled->setValue(_state.draft().pageEnabled);
    _allowIndexing->setValue(_state.draft().allowIndexing);
}

#include "moc_lumora_links_profile_section.cpp"
