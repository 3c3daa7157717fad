/*
 * Describes a gift, or a combo of gifts, as an immutable payload with its count and, where known,
 * its worth in coins. An absent optional means unknown, which differs from zero or an empty text,
 * so consumers must test it before reading.
 */
#pragma once

#include "core/events/domain/payloads/lumora_event_payload.h"

#include <QtGlobal>

#include <optional>

class GiftPayload final : public LumoraEventPayload {
public:
    GiftPayload(std::optional<QString> platformGiftId, QString giftName, qint64 count,
                std::optional<qint64> coins = std::nullopt, std::optional<qint64> unitCoins = std::nullopt,
                std::optional<QString> imageUrl = std::nullopt, bool isCombo = false, bool comboEnded = true);

    const std::optional<QString> &platformGiftId() const { return _platformGiftId; }
    const QString &giftName() const { return _giftName; }
    qint64 count() const { return _count; }
    // Independent of unitCoins: neither is computed from the other here, so a caller may set both,
    // one or none.
    const std::optional<qint64> &coins() const { return _coins; }
    const std::optional<qint64> &unitCoins() const { return _unitCoins; }
    const std::optional<QString> &imageUrl() const { return _imageUrl; }
    // With the defaults, false here and true for comboEnded, a plain gift reads as already ended,
    // so a consumer that tests comboEnded alone counts it too.
    bool isCombo() const { return _isCombo; }
    // A combo counts once, when it ends.
    bool comboEnded() const { return _comboEnded; }

    // "Rose ×3", then " · 5 coins" (" · 1 coin") when coins are known.
    QString summary() const override;

private:
    std::optional<QString> _platformGiftId;
    QString _giftName;
    qint64 _count = 0;
    std::optional<qint64> _coins;
    std::optional<qint64> _unitCoins;
    std::optional<QString> _imageUrl;
    bool _isCombo = false;
    bool _comboEnded = true;
};
