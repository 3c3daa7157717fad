#pragma once

#include "core/live/domain/message_importance_repository.h"
#include "core/live/domain/message_moderation_repository.h"

#include <utility>
#include <vector>

// Message states that live as long as the core: used when the core is built
// without a database for them (the developer tools' playground).
class InMemoryMessageModerationRepository final : public MessageModerationRepository {
public:
    QCoro::Task<QList<MessageModerationState>> all() override;
    QCoro::Task<> upsert(MessageModerationState state) override;
    QCoro::Task<> remove(QString eventId) override;

private:
    std::vector<MessageModerationState> _states; // insertion order
};

class InMemoryMessageImportanceRepository final : public MessageImportanceRepository {
public:
    QCoro::Task<QStringList> allEventIds() override;
    QCoro::Task<> upsert(QString eventId, UtcTime markedAt) override;
    QCoro::Task<> remove(QString eventId) override;
    QCoro::Task<> clear() override;

private:
    std::vector<std::pair<QString, UtcTime>> _marks; // insertion order
};
