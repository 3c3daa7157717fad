/*
 * Keeps the list of toasts, oldest first, and takes each through its life. showTracked() appends
 * an entry and starts its dismiss timer, dismiss() marks it as leaving and starts an exit timer,
 * and removeImmediately() drops it. Both timer maps and the leaving set are keyed by the entry's
 * id and have to be kept in step with the list; changed() tells views to read it again.
 */
#include "ui/design_system/toast/lumora_toast_controller.h"

#include "ui/design_system/theme/lumora_palette.h"

QString lumoraToastToneIcon(LumoraToastTone tone)
{
    switch (tone) {
    case LumoraToastTone::info: return QStringLiteral("assets/svg/info.svg");
    case LumoraToastTone::success: return QStringLiteral("assets/svg/check.svg");
    case LumoraToastTone::warning: return QStringLiteral("assets/svg/warning.svg");
    case LumoraToastTone::error: return QStringLiteral("assets/svg/error.svg");
    }
    // A value outside the enumerators is treated as info, here and in lumoraToastToneColor().
    return QStringLiteral("assets/svg/info.svg");
}

QColor lumoraToastToneColor(LumoraToastTone tone, const LumoraPalette &palette)
{
    switch (tone) {
    case LumoraToastTone::info: return palette.info;
    case LumoraToastTone::success: return palette.success;
    case LumoraToastTone::warning: return palette.warning;
    case LumoraToastTone::error: return palette.danger;
    }
    return palette.info;
}

LumoraToastController::LumoraToastController(Clock &clock, QObject *parent) : QObject(parent), _clock(clock) {}

LumoraToastController::~LumoraToastController() = default;

bool LumoraToastController::contains(const QString &id) const
{
    return std::any_of(_entries.begin(), _entries.end(), [&id](const auto &entry) { return entry.id == id; });
}

void LumoraToastController::show(const QString &message, LumoraToastTone tone)
{
    showTracked(message, defaultLife, tone);
}

QString LumoraToastController::showTracked(const QString &message, Clock::Duration duration, LumoraToastTone tone)
{
    const QString text = message.trimmed();
    // A blank message shows nothing and returns an empty id, which updateTracked() ignores in
    // turn.
    if (text.isEmpty())
        return {};
    // Loops over a copy because removeImmediately() changes _entries. A repeated message thus
    // replaces the earlier toast, with a new id, a full life and the last place; the removals stay
    // silent because one changed() follows for all.
    for (const auto &entry : QList<LumoraToastEntry>(_entries)) {
        if (entry.message == text)
            removeImmediately(entry.id, false);
    }
    // Room is made before appending, so the list never exceeds maxToasts here. The oldest toast
    // goes at once, without its leaving phase.
    while (_entries.size() >= maxToasts)
        removeImmediately(_entries.first().id, false);
    const QString id = QStringLiteral("toast-%1").arg(++_counter);
    _entries.append({id, text, tone});
    scheduleDismiss(id, duration);
    emit changed();
    return id;
}

void LumoraToastController::updateTracked(const QString &id, const QString &message, LumoraToastTone tone)
{
    const QString text = message.trimmed();
    if (id.isEmpty() || text.isEmpty())
        return;
    const auto it = std::find_if(_entries.begin(), _entries.end(), [&id](const auto &entry) { return entry.id == id; });
    // The toast has already gone, so the message appears as a new one under a new id; the caller's
    // old id still matches nothing.
    if (it == _entries.end()) {
        show(text, tone);
        return;
    }
    // This also brings back a toast that is leaving: if its exit timer stayed, it would remove the
    // updated entry moments later.
    _dismissTimers.erase(id);
    _exitTimers.erase(id);
    _leaving.remove(id);
    *it = LumoraToastEntry{id, text, tone};
    scheduleDismiss(id, defaultLife);
    emit changed();
}

void LumoraToastController::dismiss(const QString &id)
{
    // A second dismissal, such as a click on close during the exit, must not start the exit time
    // afresh.
    if (_leaving.contains(id) || !contains(id))
        return;
    _dismissTimers.erase(id);
    // The entry stays in the list until the exit timer fires, which gives a view the time to
    // animate it out.
    _leaving.insert(id);
    emit changed();
    _exitTimers[id] = _clock.singleShot(exitDuration, [this, id] { removeImmediately(id); });
}

void LumoraToastController::removeImmediately(const QString &id, bool notify)
{
    // Timers are destroyed last: this may run inside one of their callbacks,
    // which copied what it needs before running.
    auto dismissTimer = _dismissTimers.extract(id);
    auto exitTimer = _exitTimers.extract(id);
    _leaving.remove(id);
    // The sizes tell whether anything was removed, so an unknown id causes no signal.
    const qsizetype before = _entries.size();
    _entries.removeIf([&id](const auto &entry) { return entry.id == id; });
    if (_entries.size() != before && notify)
        emit changed();
}

void LumoraToastController::scheduleDismiss(const QString &id, Clock::Duration duration)
{
    // Assigning under the same id replaces an earlier timer, so a toast has at most one dismissal
    // pending, counted from this call.
    _dismissTimers[id] = _clock.singleShot(duration, [this, id] { dismiss(id); });
}

#include "moc_lumora_toast_controller.cpp"
