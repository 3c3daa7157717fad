/*
 * Keeps a gift's values as given and words them as one line of text.
 */
#include "core/events/domain/payloads/gift_payload.h"

#include <utility>

GiftPayload::GiftPayload(std::optional<QString> platformGiftId, QString giftName, qint64 count,
                         std::optional<qint64> coins, std::optional<qint64> unitCoins,
                         std::optional<QString> imageUrl, bool isCombo, bool comboEnded)
    : _platformGiftId(std::move(platformGiftId)),
      _giftName(std::move(giftName)),
      _count(count),
      _coins(coins),
      _unitCoins(unitCoins),
      _imageUrl(std::move(imageUrl)),
      _isCombo(isCombo),
      _comboEnded(comboEnded)
{
}

QString GiftPayload::summary() const
{
    // The count is written even when it is one, so a single gift reads "Rose ×1".
    QString text = _giftName + QStringLiteral(" \u00D7") + QString::number(_count);
    // Tests whether coins are known, not their value: 0 adds " · 0 coins", while an absent amount
    // adds nothing. The number is shown as stored, not multiplied by the count.
    if (_coins) {
        text += QStringLiteral(" \u00B7 ") + QString::number(*_coins)
                + (*_coins == 1 ? QStringLiteral(" coin") : QStringLiteral(" coins"));
    }
    return text;
}
