#pragma once

#include "core/events/domain/payloads/lumora_event_payload.h"

#include <QtGlobal>

class LikeBatchPayload final : public LumoraEventPayload {
public:
    explicit LikeBatchPayload(qint64 count);

    qint64 count() const { return _count; }

    // "sent <count> likes", with no singular form.
    QString summary() const override;

private:
    qint64 _count = 0;
};
