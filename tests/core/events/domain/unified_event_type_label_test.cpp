/*
 * Pins the English label of each event type by walking a table of type and text pairs through
 * unifiedEventTypeLabel(). The table size is first compared with the number of enum values, so a
 * type added without a row stops the test before the labels are checked.
 */
#include "core/events/domain/unified_event_type_label.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(UnifiedEventTypeLabel, EveryTypeHasItsFixedEnglishLabel)
{
    // List each type once: only the number of rows is compared, so a doubled row could hide a
    // missing one.
    const std::pair<UnifiedEventType, const char *> rows[] = {
        {UnifiedEventType::chatMessage, "Message"},
        {UnifiedEventType::follow, "Follow"},
        {UnifiedEventType::subscription, "Subscription"},
        {UnifiedEventType::subscriptionEnd, "Subscription ended"},
        {UnifiedEventType::giftSubscription, "Gift subscription"},
        {UnifiedEventType::membership, "Membership"},
        {UnifiedEventType::gift, "Gift"},
        {UnifiedEventType::superChat, "Super Chat"},
        {UnifiedEventType::superSticker, "Super Sticker"},
        {UnifiedEventType::cheer, "Bits"},
        {UnifiedEventType::raid, "Raid"},
        {UnifiedEventType::likeBatch, "Likes"},
        {UnifiedEventType::channelReward, "Channel reward"},
        {UnifiedEventType::userTimeout, "Timeout"},
        {UnifiedEventType::userBan, "Ban"},
        {UnifiedEventType::moderatorAction, "Moderator action"},
        {UnifiedEventType::pinnedMessage, "Pinned message"},
        {UnifiedEventType::streamOnline, "Stream online"},
        {UnifiedEventType::streamOffline, "Stream offline"},
        {UnifiedEventType::channelUpdate, "Channel update"},
        {UnifiedEventType::platformEvent, "Platform event"},
        {UnifiedEventType::unknown, "Unknown event"},
    };
    ASSERT_EQ(std::size(rows), enumValues<UnifiedEventType>().size()) << "a new event type needs its label";
    // EXPECT rather than ASSERT lets the loop go on after a wrong label, and the type's name in
    // the message tells which row failed.
    for (const auto &[type, label] : rows)
        EXPECT_EQ(unifiedEventTypeLabel(type), QString::fromUtf8(label)) << toName(type).toStdString();
}

} // namespace
