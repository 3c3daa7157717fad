/*
 * Stores a number of likes and words it; a count of 1 reads "sent 1 likes".
 */
#include "core/events/domain/payloads/like_batch_payload.h"

LikeBatchPayload::LikeBatchPayload(qint64 count) : _count(count) {}

QString LikeBatchPayload::summary() const
{
    return QStringLiteral("sent ") + QString::number(_count) + QStringLiteral(" likes");
}
