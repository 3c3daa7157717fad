#pragma once

#include <QString>

#include <chrono>

// "1:05", "59:59", "1:02:05": hours only when there are any; fractions of a
// second are dropped.
QString formatWidgetMediaDuration(std::chrono::milliseconds duration);
// "1023 B", "1.5 KB", "20.0 MB".
QString formatWidgetMediaBytes(qint64 bytes);
