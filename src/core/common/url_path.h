#pragma once

#include <QString>

// A URL path with at most one trailing slash taken off, so that a further
// segment can be appended ("/api/" + "/widget" would double the slash).
inline QString withoutOneTrailingSlash(QString path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
