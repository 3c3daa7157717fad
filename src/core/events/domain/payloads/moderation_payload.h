#pragma once

#include "core/events/domain/payloads/lumora_event_payload.h"
#include "core/events/domain/platform_user.h"

#include <QtGlobal>

#include <optional>

class ModerationPayload final : public LumoraEventPayload {
public:
    ModerationPayload(QString action, std::optional<PlatformUser> targetUser = std::nullopt,
                      std::optional<qint64> durationSeconds = std::nullopt, bool permanent = false,
                      std::optional<QString> reason = std::nullopt);

    // What happened, as an English verb phrase ("timed out", "banned").
    const QString &action() const { return _action; }
    const std::optional<PlatformUser> &targetUser() const { return _targetUser; }
    const std::optional<qint64> &durationSeconds() const { return _durationSeconds; }
    bool permanent() const { return _permanent; }
    const std::optional<QString> &reason() const { return _reason; }

    // The summary with the target's display name.
    QString summary() const override;
    // The summary with a caller's own target text (e.g. the streamer's custom
    // name): "timed out Alice · 600 seconds · spam".
    QString summaryForTarget(const std::optional<QString> &target) const;

private:
    QString _action;
    std::optional<PlatformUser> _targetUser;
    std::optional<qint64> _durationSeconds;
    bool _permanent = false;
    std::optional<QString> _reason;
};
