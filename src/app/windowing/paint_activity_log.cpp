#include "app/windowing/paint_activity_log.h"

#include "core/common/clock.h"
#include "core/common/json.h"

#include <QApplication>
#include <QEvent>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>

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

PaintActivityLog::PaintActivityLog(QString path, Clock &clock) : _path(std::move(path))
{
    qApp->installEventFilter(this);
    _writer = clock.periodic(std::chrono::seconds(1), [this] { write(); });
}

PaintActivityLog::~PaintActivityLog()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PaintActivityLog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint || type == QEvent::UpdateRequest) {
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            if (type == QEvent::Paint)
                ++_paints[QString::fromLatin1(widget->metaObject()->className())];
            else if (widget->isWindow())
                ++_frames[widget->windowTitle()];
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PaintActivityLog::write() const
{
    const Json log{{"frames", totals(_frames)}, {"paints", totals(_paints)}};
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = log.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

#include "moc_paint_activity_log.cpp"
