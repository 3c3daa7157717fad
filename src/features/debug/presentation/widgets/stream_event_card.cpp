/*
 * Builds one event's card entirely in the constructor: a tinted avatar on the left, and on the
 * right a wrapping header, the summary and a wrapping footer. The event supplies platform, type,
 * policy, sequence and session, while the separately resolved user supplies the name. Each label
 * in the right column is also appended to a string list in display order, so a new label needs
 * both steps. There are no setters, so a changed event or user needs a new card.
 */
#include "features/debug/presentation/widgets/stream_event_card.h"

#include "ui/localization/event_summary_text.h"
#include "ui/localization/unified_event_type_text.h"

#include "core/common/well_formed_unicode.h"
#include "features/debug/presentation/stream_playground_view_context.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "features/debug/presentation/widgets/stream_policy_chip.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The round avatar with the viewer's initial in the platform's colour.
class StreamEventAvatar final : public QWidget {
public:
    StreamEventAvatar(LumoraThemeScope &theme, QString initial, QColor accent, QWidget *parent)
        : QWidget(parent), _theme(theme), _initial(std::move(initial)), _accent(accent)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same accent serves twice: at 12% opacity for the disc, then at full strength for the
        // letter, so the letter stands out on its own tint.
        QColor fill = _accent;
        fill.setAlphaF(0.12f);
        // Without this the default pen would draw an outline around the disc; the pen is set again
        // below because drawText needs one.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(_accent);
        // The font is looked up at each paint rather than stored, so a repaint uses the theme's
        // current one.
        painter.setFont(_theme.font(_theme.textTheme().titleMedium.withWeight(800)));
        painter.drawText(rect(), Qt::AlignCenter, _initial);
    }

private:
    LumoraThemeScope &_theme;
    QString _initial;
    QColor _accent;
};


} // namespace

QString StreamEventCard::typeLabel(const Translator &translator, UnifiedEventType type)
{
    return unifiedEventTypeText(translator, type);
}

// Takes the first code point, not the first QChar, because a character outside the basic plane,
// such as an emoji, fills two QChars and half of it would not be drawable. For example "  ana" is
// trimmed to "ana" and gives "A". A name that is empty or all whitespace gives "?".
QString StreamEventCard::initialOf(const QString &displayName)
{
    const QString name = ensureWellFormedUnicode(displayName).trimmed();
    if (name.isEmpty())
        return QStringLiteral("?");
    const QList<uint> codePoints = name.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), 1).toUpper();
}

StreamEventCard::StreamEventCard(const StreamPlaygroundViewContext &context, const UnifiedEvent &event,
                                 const ResolvedPlatformUser &user, QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    const QColor accent = streamPlaygroundAccent(event.platform());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme);
    card->setPadding(QMarginsF(12, 12, 12, 12));
    outer->addWidget(card);
    auto *inside = new QWidget;
    auto *row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString name = ensureWellFormedUnicode(user.displayName());
    // Top alignment keeps the avatar level with the header when the text column is taller than its
    // 36 pixels.
    row->addWidget(new StreamEventAvatar(theme, initialOf(name), accent, inside), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *headerBox = new QWidget(inside);
    auto *header = new LumoraWrapLayout(Qt::AlignLeft, 8, 4, headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    // Ignores the theme it is handed: the name keeps the platform's colour whichever theme is
    // active.
    const auto accentColor = [accent](const LumoraTheme &) { return accent; };
    header->addWidget(new StreamPolicyChip(theme, streamPlaygroundShortCode(event.platform()), accent, headerBox));
    _texts << streamPlaygroundShortCode(event.platform());
    header->addWidget(new DebugSelectableText(
        theme, name, [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(700); }, accentColor, headerBox));
    _texts << name;
    // Compares the two names as delivered, before any Unicode repair, so a repair by itself never
    // makes the bracketed name appear. With "Ana" resolved for a platform name "ana_99", the
    // header shows "Ana" followed by "(ana_99)".
    if (user.displayName() != event.user().displayName()) {
        const QString original = QStringLiteral("(") + event.user().displayName() + QStringLiteral(")");
        header->addWidget(new LumoraText(theme, original, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                         LumoraTextColor::muted, headerBox));
        _texts << original;
    }
    const QString type = typeLabel(context.translator, event.type());
    header->addWidget(new LumoraText(theme, type, [](const LumoraTextTheme &t) { return t.labelSmall; },
                                     LumoraTextColor::muted, headerBox));
    _texts << type;
    const EventPolicyDecision &policy = event.policy();
    // One denied output is enough for a chip, and the blacklist flag merely picks its wording.
    // With speech denied and no blacklisted word the chip reads as limited output; with a
    // blacklisted word but all three outputs allowed there is no chip.
    if (!policy.visibleInChatWidget || !policy.ttsAllowed || !policy.summaryAllowed) {
        const QString chip = context.text(policy.blacklistedWord ? "ui.blacklisted_ba6e2b" : "ui.outputLIMITED_c961d7");
        header->addWidget(new StreamPolicyChip(theme, chip, theme.palette().danger, headerBox));
        _texts << chip;
    }
    column->addWidget(headerBox);
    const QString summary =
        ensureWellFormedUnicode(eventSummaryText(context.translator, event));
    column->addWidget(new DebugSelectableText(theme, summary, [](const LumoraTextTheme &t) { return t.bodyLarge; },
                                              LumoraTextColor::primary, inside));
    _texts << summary;
    auto *footerBox = new QWidget(inside);
    auto *footer = new LumoraWrapLayout(Qt::AlignLeft, 10, 2, footerBox);
    footer->setContentsMargins(0, 0, 0, 0);
    const auto yesNo = [&context](bool value) {
        return context.text(value ? "ui.yes_fb360f" : "ui.no_fd1286");
    };
    // The key is the whole translated phrase and the value is substituted into it, so each
    // language can choose its own word order.
    const auto flag = [&context](const char *key, const QString &value) {
        return context.translator.text(QString::fromLatin1(key), {{QStringLiteral("value"), value}});
    };
    const std::optional<QString> sessionId = event.sessionId();
    // The order here is the order on screen and in the recorded texts. An event with sequence 42
    // starts its footer with "#42", and a missing session id shows the translated "none" text
    // instead of being left out.
    const QStringList footerTexts{
        QStringLiteral("#") + QString::number(event.sequence()),
        flag("ui.widgetFlag_e4b653", yesNo(policy.visibleInChatWidget)),
        flag("ui.ttsFlag_c8dc59", yesNo(policy.ttsAllowed)),
        flag("ui.summaryFlag_4c789e", yesNo(policy.summaryAllowed)),
        flag("ui.sessionFlag_f40146",
             sessionId ? streamPlaygroundCompactSessionId(sessionId) : context.text("ui.none_71f8e7")),
    };
    for (const QString &text : footerTexts) {
        footer->addWidget(new LumoraText(theme, text, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                         LumoraTextColor::muted, footerBox));
        _texts << text;
    }
    column->addWidget(footerBox);
    // The stretch factor gives the text column all the width left beside the avatar, which the
    // wrapping header and footer need to lay out their items.
    row->addLayout(column, 1);
    card->setContent(inside);
}

#include "moc_stream_event_card.cpp"
