/*
 * Builds the one-line text of a moderation action from whichever parts are known. summary() only
 * picks the target's display name and leaves the wording to summaryForTarget(), so both texts keep
 * the same form.
 */
#include "core/events/domain/payloads/moderation_payload.h"

#include <utility>

ModerationPayload::ModerationPayload(QString action, std::optional<PlatformUser> targetUser,
                                     std::optional<qint64> durationSeconds, bool permanent,
                                     std::optional<QString> reason)
    : _action(std::move(action)),
      _targetUser(std::move(targetUser)),
      _durationSeconds(durationSeconds),
      _permanent(permanent),
      _reason(std::move(reason))
{
}

QString ModerationPayload::summary() const
{
    // The optional type is spelled out because a QString and std::nullopt have no common type for
    // the conditional.
    return summaryForTarget(_targetUser ? std::optional<QString>(_targetUser->displayName()) : std::nullopt);
}

QString ModerationPayload::summaryForTarget(const std::optional<QString> &target) const
{
    // Parts follow in a fixed order, and absent or blank ones leave no stray space or separator:
    // "banned" with target " Bob " and permanent set gives "banned Bob permanently".
    QString text = _action;
    if (target) {
        const QString trimmed = target->trimmed();
        if (!trimmed.isEmpty())
            text += QLatin1Char(' ') + trimmed;
    }
    if (_permanent)
        text += QStringLiteral(" permanently");
    // Independent of the permanent flag: when both are set, both are written.
    if (_durationSeconds) {
        text += QStringLiteral(" \u00B7 ") + QString::number(*_durationSeconds)
                + (*_durationSeconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    }
    if (_reason) {
        const QString trimmed = _reason->trimmed();
        if (!trimmed.isEmpty())
            text += QStringLiteral(" \u00B7 ") + trimmed;
    }
    return text;
}
