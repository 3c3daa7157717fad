/*
 * Counts frames and paints in a Qt event filter and writes the totals to a file from a one-second
 * timer. The counting mode decides where the filter sits: on the application, or on each top-level
 * window, in which case every write first looks for new windows. The counts only grow, so a rate
 * is the difference between two readings.
 */
#include "app/windowing/paint_activity_log.h"

#include "core/common/clock.h"
#include "core/common/json.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

Json totals(const QHash<QString, int> &counts)
{
    // Sorted, so two readings list their names in one order.
    QStringList names = counts.keys();
    std::sort(names.begin(), names.end());
    Json object = Json::object();
    for (const QString &name : names)
        object[name.toStdString()] = counts.value(name);
    return object;
}

} // namespace

PaintActivityLog::PaintActivityLog(QString path, Clock &clock, Counting counting)
    : _path(std::move(path)), _counting(counting)
{
    if (_counting == Counting::FramesAndPaints)
        qApp->installEventFilter(this);
    else
        watchWindows();
    _writer = clock.periodic(std::chrono::seconds(1), [this] { write(); });
}

PaintActivityLog::~PaintActivityLog()
{
    // The application object may already be gone when the log is destroyed.
    if (_counting == Counting::FramesAndPaints && qApp)
        qApp->removeEventFilter(this);
    for (QObject *window : std::as_const(_watchedWindows))
        window->removeEventFilter(this);
}

void PaintActivityLog::watchWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (_watchedWindows.contains(window))
            continue;
        _watchedWindows.insert(window);
        window->installEventFilter(this);
        // Keeps dangling pointers out of the set. Otherwise the destructor would call into a
        // destroyed window, and a new window at the same address would pass for one already
        // watched.
        connect(window, &QObject::destroyed, this, [this](QObject *gone) { _watchedWindows.remove(gone); });
    }
}

bool PaintActivityLog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool paint = type == QEvent::Paint && _counting == Counting::FramesAndPaints;
    // Qt sends UpdateRequest to a top-level widget when it is due to repaint, so one counts as one
    // frame. Frames go under the title of that moment: windows sharing a title add up, and a
    // renamed window starts a new entry.
    if (paint || type == QEvent::UpdateRequest) {
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            if (paint)
                ++_paints[widget->metaObject()];
            else if (widget->isWindow())
                ++_frames[widget->windowTitle()];
        }
    }
    // The base filter returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

int PaintActivityLog::paintsOf(const QString &className) const
{
    int paints = 0;
    // Different meta-objects can carry the same class name, so all matches are added up.
    for (auto it = _paints.cbegin(); it != _paints.cend(); ++it)
        if (QLatin1String(it.key()->className()) == className)
            paints += it.value();
    return paints;
}

bool PaintActivityLog::write()
{
    if (_counting == Counting::Frames)
        watchWindows();
    return writeTotals();
}

bool PaintActivityLog::writeTotals() const
{
    QHash<QString, int> paints;
    for (auto it = _paints.cbegin(); it != _paints.cend(); ++it)
        paints[QString::fromLatin1(it.key()->className())] += it.value();
    // With only frames counted, "paints" is still written, as an empty object.
    const Json log{{"frames", totals(_frames)}, {"paints", totals(paints)}};
    // Replaced whole, so a reader never sees half a file; not flushed to
    // the disk, which would cost the measured program a sync every second.
    const QString part = _path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string text = log.dump();
    // Flushed before closing, where a full disk would otherwise go unseen.
    const bool written =
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && file.flush();
    // Closed before the rename, since Windows may refuse to move an open file.
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(part.toStdString(), _path.toStdString(), error);
    // After a failure the last complete file stays and only the partial one is removed. The counts
    // stay in memory, so the next write includes them.
    if (!written || error) {
        QFile::remove(part);
        return false;
    }
    return true;
}

#include "moc_paint_activity_log.cpp"
