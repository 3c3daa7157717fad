/*
 * Reads an attach report from JSON and combines it with another, so that attaching in several
 * steps can be followed as one result. fromJson fills absent fields with defaults, and merge
 * returns a new report, leaving both inputs unchanged.
 */
#include "features/twitch/domain/twitch_event_sub_attach_report.h"

#include "features/twitch/domain/twitch_json.h"

#include <algorithm>

TwitchEventSubAttachReport TwitchEventSubAttachReport::fromJson(const Json &json)
{
    using namespace twitch_json;
    TwitchEventSubAttachReport report;
    report.sessionId = textAt(json, "sessionId").value_or(QString());
    report.criticalAttached = isTrue(json, "criticalAttached");
    report.attempted = integerAt(json, "attempted").value_or(0);
    report.total = integerAt(json, "total").value_or(0);
    // Has to come after "attempted" is read, since that count stands in for the total.
    if (report.total < 1)
        report.total = report.attempted;
    report.attached = integerAt(json, "attached").value_or(0);
    report.alreadyAttached = integerAt(json, "alreadyAttached").value_or(0);
    report.skipped = integerAt(json, "skipped").value_or(0);
    report.failed = integerAt(json, "failed").value_or(0);
    return report;
}

TwitchEventSubAttachReport TwitchEventSubAttachReport::merge(const TwitchEventSubAttachReport &other) const
{
    if (sessionId != other.sessionId)
        return other;
    TwitchEventSubAttachReport merged;
    merged.sessionId = sessionId;
    // Once either report has the critical part attached, the merged one keeps it.
    merged.criticalAttached = criticalAttached || other.criticalAttached;
    // The total is not a sum: 5 attempted of 12, then 7 of 12, gives 12 attempted of 12, not of
    // 24.
    merged.total = std::max(total, other.total);
    merged.attempted = attempted + other.attempted;
    merged.attached = attached + other.attached;
    merged.alreadyAttached = alreadyAttached + other.alreadyAttached;
    merged.skipped = skipped + other.skipped;
    merged.failed = failed + other.failed;
    return merged;
}
