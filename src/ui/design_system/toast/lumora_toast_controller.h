#pragma once

#include "core/common/clock.h"
#include "core/common/enum_names.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

struct LumoraPalette;

enum class LumoraToastTone { info, success, warning, error };

template <>
struct EnumNames<LumoraToastTone> {
    static constexpr std::array<std::string_view, 4> names{"info", "success", "warning", "error"};
};

// The tone's icon asset and palette colour.
QString lumoraToastToneIcon(LumoraToastTone tone);
QColor lumoraToastToneColor(LumoraToastTone tone, const LumoraPalette &palette);

struct LumoraToastEntry {
    QString id;
    QString message; // trimmed
    LumoraToastTone tone = LumoraToastTone::info;
    bool operator==(const LumoraToastEntry &) const = default;
};

// The one toast queue of the process, owned by the application root and
// passed to whoever raises toasts and to the toast host that draws them.
// At most four toasts are shown, oldest first; each lives 4600 ms (or the
// tracked duration), then leaves with a 180 ms exit animation. Timers run on
// the injected clock. Callers pass text that is already translated.
class LumoraToastController final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultLife{4600};
    static constexpr std::chrono::milliseconds exitDuration{180};
    static constexpr int maxToasts = 4;

    explicit LumoraToastController(Clock &clock, QObject *parent = nullptr);
    ~LumoraToastController() override;

    const QList<LumoraToastEntry> &entries() const { return _entries; }
    bool isLeaving(const QString &id) const { return _leaving.contains(id); }
    const QSet<QString> &leaving() const { return _leaving; }

    void show(const QString &message, LumoraToastTone tone);
    void info(const QString &message) { show(message, LumoraToastTone::info); }
    void success(const QString &message) { show(message, LumoraToastTone::success); }
    void warning(const QString &message) { show(message, LumoraToastTone::warning); }
    void error(const QString &message) { show(message, LumoraToastTone::error); }

    // Shows a toast and returns its id ("toast-1", "toast-2", ... never reused);
    // "" when the trimmed message is empty. A shown toast with the same message
    // is replaced; the oldest goes when four are shown. Both go at once.
    QString showTracked(const QString &message, Clock::Duration duration, LumoraToastTone tone);
    // Changes a shown toast in place (same id, back in full view, 4600 ms of
    // life from now). An id that is no longer shown gets a new toast instead.
    void updateTracked(const QString &id, const QString &message, LumoraToastTone tone);
    // Starts the animated removal; nothing when the id is absent or leaving.
    void dismiss(const QString &id);
    // Removes a toast at once; notifies only when something was removed.
    void removeImmediately(const QString &id, bool notify = true);

signals:
    void changed();

private:
    void scheduleDismiss(const QString &id, Clock::Duration duration);
    bool contains(const QString &id) const;

    Clock &_clock;
    QList<LumoraToastEntry> _entries;
    std::map<QString, std::unique_ptr<ScheduledTimer>> _dismissTimers;
    std::map<QString, std::unique_ptr<ScheduledTimer>> _exitTimers;
    QSet<QString> _leaving;
    quint64 _counter = 0;
};
