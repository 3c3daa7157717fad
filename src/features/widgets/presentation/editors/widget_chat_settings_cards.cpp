/*
 * Builds the settings cards of the chat widget editor on one shared base class that keeps the
 * current settings in a binding. A control's callback does not redraw the card: it puts the new
 * value into a set of changes, and change() passes a modified copy of the settings to the binding.
 * The other direction runs through followers, callbacks registered with the binding that write the
 * given settings into the controls. Each card holds its own binding, so an edit in one card
 * reaches another only when the owner calls showSettings() there. A card's constructor builds its
 * rows first and calls setBody() once at the end.
 */
#include "features/widgets/presentation/editors/widget_chat_settings_cards.h"

#include "ui/design_system/accessibility/lumora_accessible.h"

#include "core/platform/domain/stream_platform.h"
#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "features/widgets/presentation/widgets/widget_segmented_setting.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// A column of controls without margins; `spacing` between them.
QVBoxLayout *chatCardColumn(QWidget *owner, int spacing)
{
    // Passing the owner installs the layout on it, so the owner must not have a layout yet.
    // Widgets added later become the owner's children and are deleted with it.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A platform's checkbox with its name; a click on the name toggles the box
// as a click on the box does. Assistive technology reads the box, named by
// the platform, as the one element.
class ChatPlatformEntry final : public QWidget, public LumoraAccessibleSubject {
public:
    // The box is only remembered here. It becomes a child of the entry when the caller adds it to
    // the entry's layout.
    explicit ChatPlatformEntry(LumoraCheckbox *box) : _box(box) { setCursor(Qt::PointingHandCursor); }

    // Starts from the box's own facts so that its state is reported as the box reports it. The
    // name is read on each call, which lets the caller set it after constructing the entry.
    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts = _box->accessibleFacts();
        facts.name = _box->accessibleName();
        facts.leaf = true;
        return facts;
    }
    // Reacts only to a negative item; zero and above are ignored. Like the mouse path, it emits
    // the box's signal with the flipped value and leaves the box itself unchanged, so the box
    // follows the settings and not the press.
    void accessiblePress(int item) override
    {
        if (item < 0 && _box->isEnabled())
            Q_EMIT _box->changed(!_box->value());
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the left press makes this widget the one that receives the matching release.
        // Other buttons stay unaccepted and go on to the parent.
        event->setAccepted(event->button() == Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still lie inside the entry, so dragging off before letting go cancels
        // the click. The box's enabled state is tested explicitly because the entry itself stays
        // enabled when only its box is disabled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _box->isEnabled())
            Q_EMIT _box->changed(!_box->value());
        QWidget::mouseReleaseEvent(event);
    }

private:
    // Not deleted here; Qt's parent and child relation takes care of that.
    LumoraCheckbox *_box;
};

LumoraText *chatCardMutedText(LumoraThemeScope &theme, const QString &text)
{
    auto *muted = new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                                 LumoraTextColor::muted);
    // Translated sentences vary in length, so the text has to be able to break into several lines.
    muted->setWrap(true);
    return muted;
}

} // namespace

// Only stores its arguments and builds no child widgets. The theme and the translator are kept as
// references and must outlive the card. The settings are moved from, so derived constructors read
// them back through settings() and not from their own parameter, which has been moved from as
// well.
ChatWidgetSettingsCard::ChatWidgetSettingsCard(LumoraThemeScope &theme, const Translator &translator,
                                               ChatWidgetSettings settings, OnChanged onChanged, QWidget *parent)
    : QWidget(parent), _theme(theme), _translator(translator), _binding(std::move(settings), std::move(onChanged))
{
}

QString ChatWidgetSettingsCard::text(const char *key) const { return _translator.text(QString::fromLatin1(key)); }

// The copy is made from settings() at the moment of the edit, not from the values the card was
// constructed with, so an edit keeps whatever newer settings were shown in between.
void ChatWidgetSettingsCard::change(const ChatWidgetSettings::Changes &changes) const
{
    _binding.change(settings().copyWith(changes));
}

// The two member pointers are the read side and the write side of one setting: `flag` selects the
// value to show, `flagChange` the change to report. They must name the same setting. The compiler
// cannot check this, since the flags share one type, and a mismatch would make a switch show one
// setting and edit another.
WidgetSettingRow *ChatWidgetSettingsCard::_toggle(const char *captionKey, const char *descriptionKey, Flag flag,
                                                  FlagChange flagChange, Flag enabledBy)
{
    // Only the selected field of the fresh change set is filled. With showAvatars and a switch
    // turned off, the set holds showAvatars = false and nothing else.
    WidgetSettingRow *row = widgetSwitchRow(_theme, text(captionKey), text(descriptionKey), [this, flagChange](bool on) {
        ChatWidgetSettings::Changes changes;
        changes.*flagChange = on;
        change(changes);
    });
    // The caption's key serves as the object name, so finding a row does not depend on the
    // language.
    row->setObjectName(QString::fromLatin1(captionKey));
    // The pointers are captured by value because the follower runs long after this call has
    // returned. Testing `enabledBy` first keeps a null member pointer from being applied. With
    // showGifts on and showEvents off, the gift row is shown on but disabled, and its value
    // survives.
    _binding.follow([row, flag, enabledBy](const ChatWidgetSettings &shown) {
        showWidgetSwitchRow(row, shown.values().*flag, !enabledBy || shown.values().*enabledBy);
    });
    return row;
}

// Call it once per card: it installs the card's layout, and a QWidget takes only one. The content
// becomes a child of the card and fills it without margins.
void ChatWidgetSettingsCard::setBody(QWidget *content)
{
    chatCardColumn(this, 0)->addWidget(content);
}

ChatWidgetContentSettingsCard::ChatWidgetContentSettingsCard(LumoraThemeScope &theme, const Translator &translator,
                                                             ChatWidgetSettings settings, OnChanged onChanged,
                                                             QWidget *parent)
    : ChatWidgetSettingsCard(theme, translator, std::move(settings), std::move(onChanged), parent)
{
    setObjectName(QStringLiteral("chat-content-card"));
    auto *caption = new LumoraText(theme, text("widgets.editor.platforms"),
                                   [](const LumoraTextTheme &t) { return t.labelMedium; }, LumoraTextColor::primary);
    // Created without a parent, like the other widgets here; each gets one when its layout is
    // attached to a widget.
    auto *platforms = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 20, 8, platforms);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The enum's order decides both the order on screen and the order of platformBoxes().
    for (const StreamPlatform platform : enumValues<StreamPlatform>()) {
        auto *box = new LumoraCheckbox(theme);
        auto *entry = new ChatPlatformEntry(box);
        auto *entryLayout = new QHBoxLayout(entry);
        entryLayout->setContentsMargins(0, 0, 0, 0);
        entryLayout->setSpacing(8);
        // The object name comes from the enum name, while the label is meant for people. The
        // accessible name set on the box is also the one its entry reports.
        box->setObjectName(toName(platform));
        box->setAccessibleName(displayLabel(platform));
        entryLayout->addWidget(box);
        entryLayout->addWidget(new LumoraText(theme, displayLabel(platform),
                                              [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                              LumoraTextColor::primary));
        wrap->addWidget(entry);
        _platforms.append(box);
        // Passing `this` as the context ends the connection when the card is destroyed, so the
        // lambda cannot run on a deleted card.
        connect(box, &LumoraCheckbox::changed, this, [this, platform](bool checked) {
            // Works on a copy of the current list. With two platforms chosen, unchecking one
            // reports a list of one; unchecking that one too would leave the list empty, and
            // nothing is reported. A newly checked platform goes to the end, so the list keeps the
            // order of choosing, not the enum's order. `this->` is needed because the
            // constructor's parameter hides the method of the same name.
            QList<StreamPlatform> chosen = this->settings().platforms();
            if (checked && !chosen.contains(platform))
                chosen.append(platform);
            else if (!checked)
                chosen.removeAll(platform);
            // The last platform stays: a widget that shows no platform shows nothing.
            if (!chosen.isEmpty())
                change({.platforms = chosen});
        });
        // Disables a box exactly when it is the only checked one. With one platform chosen, its
        // box is locked and the others stay free; as soon as a second is chosen, both can be
        // unchecked. This shows in the interface the rule that the handler above enforces on the
        // data.
        _binding.follow([box, platform](const ChatWidgetSettings &shown) {
            const bool checked = shown.platforms().contains(platform);
            box->setValue(checked);
            box->setEnabled(!(checked && shown.platforms().size() < 2));
        });
    }
    // This flag also decides whether the rows of the event card react. That card learns of a
    // change here only through its own showSettings().
    _events = _toggle("ui.showStreamEvents_a8c12b", "ui.mixGiftsSubscriptionsAndFollowsIntoThe_32e86e",
                      &ChatWidgetSettings::Values::showEvents, &ChatWidgetSettings::Changes::showEvents);

    auto *column = new QWidget;
    QVBoxLayout *layout = chatCardColumn(column, 12);
    layout->addWidget(new LumoraSectionTitle(theme, text("ui.chatContent_22c3dc"),
                                             text("ui.chooseWhichPlatformsFeedThisWidgetAnd_7bbd0b")));
    // This layout belongs to no widget yet, so the caption and the platforms get their parent only
    // when addLayout() attaches it to the column.
    auto *platformColumn = new QVBoxLayout;
    platformColumn->setSpacing(8);
    platformColumn->addWidget(caption);
    platformColumn->addWidget(platforms);
    layout->addLayout(platformColumn);
    layout->addWidget(_events);
    auto *card = new LumoraCard(theme);
    card->setContent(column);
    setBody(card);
}

ChatWidgetElementsSettingsCard::ChatWidgetElementsSettingsCard(LumoraThemeScope &theme, const Translator &translator,
                                                               ChatWidgetSettings settings, OnChanged onChanged,
                                                               QWidget *parent)
    : ChatWidgetSettingsCard(theme, translator, std::move(settings), std::move(onChanged), parent)
{
    setObjectName(QStringLiteral("chat-elements-card"));
    using Values = ChatWidgetSettings::Values;
    using Changes = ChatWidgetSettings::Changes;
    auto *column = new QWidget;
    QVBoxLayout *layout = chatCardColumn(column, 0);
    // The rows of this card pass no `enabledBy`: settings that depend on a switch are hidden here
    // by the follower at the end, not dimmed as in the event card.
    layout->addWidget(_toggle("widgets.editor.showAvatars", "ui.showTheViewerAvatarBesideEachMessage_0e7723",
                              &Values::showAvatars, &Changes::showAvatars));
    layout->addWidget(new WidgetSettingDivider(theme));
    layout->addWidget(_toggle("ui.showUsernames_51c7a7", "ui.displayTheSenderNameAboveOrBeside_158ba7",
                              &Values::showUsernames, &Changes::showUsernames));
    layout->addWidget(new WidgetSettingDivider(theme));
    layout->addWidget(_toggle("widgets.editor.showPlatform", "ui.makeTheSourcePlatformVisibleWhenSeveral_261041",
                              &Values::showPlatformIndicator, &Changes::showPlatformIndicator));

    // Each segment pairs a translated label with the enum's name. The name is what comes back in
    // the callback, where fromName() turns it into the enum again.
    const QList<LumoraSegment> markers{
        {text("ui.colorDot_88edf3"), toName(ChatPlatformMarkerStyle::dot)},
        {text("ui.platformLogo_b7fe61"), toName(ChatPlatformMarkerStyle::logo)},
    };
    _marker = new WidgetSegmentedSetting(
        theme, text("ui.platformMarker_b098b9"), markers, toName(this->settings().values().platformMarkerStyle),
        [this](const QVariant &option) {
            // An option that matches no style is dropped without reporting a change.
            if (const auto style = fromName<ChatPlatformMarkerStyle>(option.toString()))
                change({.platformMarkerStyle = *style});
        });
    _marker->setObjectName(QStringLiteral("platform-marker"));
    // The wrapper holds the margins around the marker choice, so hiding it removes the space along
    // with the control.
    auto *marker = new QWidget;
    auto *markerLayout = chatCardColumn(marker, 0);
    // Replaces the zero margins that chatCardColumn() has just set.
    markerLayout->setContentsMargins(0, 4, 0, 8);
    markerLayout->addWidget(_marker);
    layout->addWidget(marker);
    layout->addWidget(new WidgetSettingDivider(theme));
    layout->addWidget(_toggle("widgets.editor.showBadges", "widgets.editor.badgesDescription", &Values::showBadges,
                              &Changes::showBadges));

    // One row of the table below: two translation keys, then the pair of member pointers that
    // _toggle() needs.
    struct Badge {
        const char *caption;
        const char *hint;
        bool Values::*flag;
        std::optional<bool> Changes::*change;
    };
    // The order of the entries is the order of the rows. A new badge needs one entry here, with
    // both pointers naming the same setting.
    const Badge badges[] = {
        {"widgets.editor.moderatorBadge", "widgets.editor.moderatorBadgeHint", &Values::showModeratorBadge,
         &Changes::showModeratorBadge},
        {"widgets.editor.subscriberBadge", "widgets.editor.subscriberBadgeHint", &Values::showSubscriberBadge,
         &Changes::showSubscriberBadge},
        {"widgets.editor.memberBadge", "widgets.editor.memberBadgeHint", &Values::showMemberBadge,
         &Changes::showMemberBadge},
        {"widgets.editor.vipBadge", "widgets.editor.vipBadgeHint", &Values::showVipBadge, &Changes::showVipBadge},
        {"widgets.editor.broadcasterBadge", "widgets.editor.broadcasterBadgeHint", &Values::showBroadcasterBadge,
         &Changes::showBroadcasterBadge},
        {"widgets.editor.verifiedBadge", "widgets.editor.verifiedBadgeHint", &Values::showVerifiedBadge,
         &Changes::showVerifiedBadge},
        {"widgets.editor.founderBadge", "widgets.editor.founderBadgeHint", &Values::showFounderBadge,
         &Changes::showFounderBadge},
        {"widgets.editor.otherBadge", "widgets.editor.otherBadgeHint", &Values::showOtherBadge,
         &Changes::showOtherBadge},
    };
    _badges = new QWidget;
    _badges->setObjectName(QStringLiteral("badge-rows"));
    QVBoxLayout *badgeLayout = chatCardColumn(_badges, 0);
    // The left indent marks these rows as subordinate to the badge switch above them.
    badgeLayout->setContentsMargins(16, 0, 0, 0);
    for (const Badge &badge : badges) {
        // The first row gets a divider too, because the badge switch stands directly above it. The
        // dividers lie inside `_badges`, so they disappear together with the rows.
        badgeLayout->addWidget(new WidgetSettingDivider(theme));
        badgeLayout->addWidget(_toggle(badge.caption, badge.hint, badge.flag, badge.change));
    }
    layout->addWidget(_badges);

    _binding.follow([this, marker](const ChatWidgetSettings &shown) {
        // A parent switch that is off hides its rows and keeps their values.
        marker->setVisible(shown.values().showPlatformIndicator);
        // The style is written even while the marker is hidden, so the control is already right
        // when it appears again.
        _marker->control()->setValue(toName(shown.values().platformMarkerStyle));
        _badges->setVisible(shown.values().showBadges);
    });
    // Has no title of its own; the editor places this card in a section that carries one. The same
    // holds for the event and flow cards.
    setBody(new WidgetInsetSurface(theme, column));
}

ChatWidgetMessagesSettingsCard::ChatWidgetMessagesSettingsCard(LumoraThemeScope &theme, const Translator &translator,
                                                               ChatWidgetSettings settings, OnChanged onChanged,
                                                               QWidget *parent)
    : ChatWidgetSettingsCard(theme, translator, std::move(settings), std::move(onChanged), parent)
{
    setObjectName(QStringLiteral("chat-messages-card"));
    const QList<LumoraSegment> layouts{
        {text("ui.newLine_7c2410"), toName(ChatMessageLayout::stacked)},
        {text("ui.inline_2e347f"), toName(ChatMessageLayout::inlined)},
    };
    // The initial choice is read from the binding, since the constructor's parameter has already
    // been moved from.
    _layout = new WidgetSegmentedSetting(theme, text("ui.messageLayout_41dc87"), layouts,
                                         toName(this->settings().values().messageLayout),
                                         [this](const QVariant &option) {
                                             if (const auto layout = fromName<ChatMessageLayout>(option.toString()))
                                                 change({.messageLayout = *layout});
                                         });
    _layout->setObjectName(QStringLiteral("message-layout"));
    // Starts empty; the follower below supplies the text, so the choice of sentence is made in one
    // place.
    _explanation = chatCardMutedText(theme, QString());
    _explanation->setObjectName(QStringLiteral("layout-explanation"));
    _binding.follow([this](const ChatWidgetSettings &shown) {
        // Choice and explanation are set from the same value, so they cannot disagree. Only the
        // inlined layout has its own sentence; any other value gets the one for stacked.
        const ChatMessageLayout layout = shown.values().messageLayout;
        _layout->control()->setValue(toName(layout));
        _explanation->setText(text(layout == ChatMessageLayout::inlined ? "ui.usernameAndMessageFormOneTextFlow_b0ac8f"
                                                                        : "ui.messageTextStartsOnItsOwnLine_1ced25"));
    });

    auto *column = new QWidget;
    QVBoxLayout *layout = chatCardColumn(column, 12);
    layout->addWidget(new LumoraSectionTitle(theme, text("ui.messages_f1702b"),
                                             text("ui.controlTheInformationShownForEachMessage_30de33")));
    layout->addWidget(_layout);
    layout->addWidget(_explanation);
    auto *card = new LumoraCard(theme);
    card->setContent(column);
    setBody(card);
}

ChatWidgetEventSettingsCard::ChatWidgetEventSettingsCard(LumoraThemeScope &theme, const Translator &translator,
                                                         ChatWidgetSettings settings, OnChanged onChanged,
                                                         QWidget *parent)
    : ChatWidgetSettingsCard(theme, translator, std::move(settings), std::move(onChanged), parent)
{
    setObjectName(QStringLiteral("chat-events-card"));
    using Values = ChatWidgetSettings::Values;
    using Changes = ChatWidgetSettings::Changes;
    struct EventRow {
        const char *caption;
        const char *description;
        bool Values::*flag;
        std::optional<bool> Changes::*change;
    };
    // The order of the entries is the order of the rows on screen.
    const EventRow rows[] = {
        {"ui.showGifts_8ec659", "ui.displaySupportedGiftsAsCompactTimelineEvents_cb6850", &Values::showGifts,
         &Changes::showGifts},
        {"ui.showSubscriptions_7d30ba", "ui.displayNewSubscriptionsAndMemberships_30f713", &Values::showSubscriptions,
         &Changes::showSubscriptions},
        {"ui.showFollows_30e58c", "ui.displaySupportedFollowEvents_516d63", &Values::showFollows,
         &Changes::showFollows},
        {"ui.showEventLabels_b7299f", "ui.includeTheEventTypeNextToIts_f67f68", &Values::showEventLabels,
         &Changes::showEventLabels},
        {"ui.showGiftImages_12897a", "ui.showGiftArtworkWhenThePlatformProvides_272607", &Values::showGiftImages,
         &Changes::showGiftImages},
    };
    auto *column = new QWidget;
    QVBoxLayout *layout = chatCardColumn(column, 0);
    for (const EventRow &row : rows) {
        // Puts dividers between rows only. The first row finds the layout empty and gets none; the
        // second finds one item and gets a divider first, so five rows have four dividers.
        if (layout->count() > 0)
            layout->addWidget(new WidgetSettingDivider(theme));
        // Turning stream events off leaves the single choices untouched, so they are back when
        // events are turned on again.
        layout->addWidget(_toggle(row.caption, row.description, row.flag, row.change, &Values::showEvents));
    }
    auto *card = new LumoraCard(theme);
    card->setContent(column);
    setBody(card);
}

ChatWidgetFlowSettingsCard::ChatWidgetFlowSettingsCard(LumoraThemeScope &theme, const Translator &translator,
                                                       ChatWidgetSettings settings, OnChanged onChanged,
                                                       QWidget *parent)
    : ChatWidgetSettingsCard(theme, translator, std::move(settings), std::move(onChanged), parent)
{
    setObjectName(QStringLiteral("chat-flow-card"));
    // A reference into the binding's settings, used only while constructing. The callbacks below
    // do not capture it; they take the new number from the slider.
    const ChatWidgetSettings::Values &values = this->settings().values();
    // The slider runs from 0 to 300 in steps of 5. Its lower end, 0, is not a lifetime of no
    // seconds but a special value, which lifetimeLabel() words differently.
    _lifetime = new WidgetStepSliderSetting(
        theme, translator, text("widgets.editor.lifetime"), lifetimeLabel(values.messageLifetimeSeconds),
        values.messageLifetimeSeconds, 0, maxLifetimeSeconds, lifetimeStepSeconds,
        [this](int seconds) { change({.messageLifetimeSeconds = seconds}); });
    _lifetime->setObjectName(QStringLiteral("lifetime"));
    // Starts at 1, not 0, so at least one message can be visible.
    _maximum = new WidgetStepSliderSetting(theme, translator, text("widgets.editor.maximum"),
                                           QString::number(values.maxVisibleMessages), values.maxVisibleMessages,
                                           minVisibleMessages, maxVisibleMessages, 1,
                                           [this](int count) { change({.maxVisibleMessages = count}); });
    _maximum->setObjectName(QStringLiteral("maximum"));
    // The label is the number with a percent sign, for example "25%" for 25. The follower below
    // builds it the same way, and the two must stay alike.
    _topFade = new WidgetStepSliderSetting(theme, translator, text("ui.topFade_9ca0c1"),
                                           QString::number(values.topFadePercent) + QLatin1Char('%'),
                                           values.topFadePercent, 0, maxTopFadePercent, 1,
                                           [this](int percent) { change({.topFadePercent = percent}); });
    _topFade->setObjectName(QStringLiteral("top-fade"));
    // The sliders receive their label along with the value, so both have to be passed on each
    // update; a value alone would leave no matching text.
    _binding.follow([this](const ChatWidgetSettings &shown) {
        const ChatWidgetSettings::Values &now = shown.values();
        _lifetime->setValue(now.messageLifetimeSeconds, lifetimeLabel(now.messageLifetimeSeconds));
        _maximum->setValue(now.maxVisibleMessages, QString::number(now.maxVisibleMessages));
        _topFade->setValue(now.topFadePercent, QString::number(now.topFadePercent) + QLatin1Char('%'));
    });

    auto *column = new QWidget;
    QVBoxLayout *layout = chatCardColumn(column, 12);
    layout->addWidget(_toggle("ui.showPinCountdown_bd222c", "ui.showTheRemainingTimeForATemporarily_ea2f65",
                              &ChatWidgetSettings::Values::showPinCountdown,
                              &ChatWidgetSettings::Changes::showPinCountdown));
    layout->addWidget(_lifetime);
    layout->addWidget(_maximum);
    layout->addWidget(_topFade);
    layout->addWidget(chatCardMutedText(theme, text("ui.messagesSmoothlyFadeAsTheyApproachThe_9c1f86")));
    auto *card = new LumoraCard(theme);
    card->setContent(column);
    setBody(card);
}

// Used for the first label and for later updates, so both read the same. For 0 it returns the
// "keep" text; for 45 it fills "45" into the translated seconds text as `value`.
QString ChatWidgetFlowSettingsCard::lifetimeLabel(int seconds) const
{
    if (seconds == 0)
        return text("widgets.editor.keep");
    return _translator.text(QStringLiteral("widgets.editor.seconds"),
                            {{QStringLiteral("value"), QString::number(seconds)}});
}

#include "moc_widget_chat_settings_cards.cpp"
