/*
 * Keeps, per kind, when a report last passed and how many were refused since: with a 60 s
 * interval, reports at 0, 10, 20 and 60 s give 0, none, none and 2.
 */
#include "core/common/repeat_gate.h"

namespace {

// Kinds are few (one per failure text); past this many the oldest quiet ones go.
constexpr qsizetype maxRememberedKinds = 64;

} // namespace

RepeatGate::RepeatGate(Clock::Duration interval) : _interval(interval) {}

std::optional<int> RepeatGate::pass(const QString &kind, Clock::Duration now)
{
    const auto found = _seen.find(kind);
    if (found != _seen.end() && now - found->at < _interval) {
        ++found->heldBack;
        return std::nullopt;
    }
    const int heldBack = found != _seen.end() ? found->heldBack : 0;
    // Only a new kind triggers the sweep; if no entry's interval has passed, the table grows
    // beyond the limit.
    if (found == _seen.end() && _seen.size() >= maxRememberedKinds) {
        for (auto it = _seen.begin(); it != _seen.end();)
            it = now - it->at >= _interval ? _seen.erase(it) : std::next(it);
    }
    _seen.insert(kind, Seen{now, 0});
    return heldBack;
}

QString RepeatGate::heldBackNote(int heldBack)
{
    return heldBack > 0 ? QStringLiteral("(and %1 more like it)").arg(heldBack) : QString();
}
