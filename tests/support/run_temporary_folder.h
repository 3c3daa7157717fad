#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Sends the test binary's temporary files into one folder of its own,
// removed when the process ends. A case's own temporary folder can be made
// again after the case by a late writer (the web engine writes its profile
// when the process ends), which would otherwise be left behind. Called
// first in a test main: the folder is a static made before anything else,
// so it is removed after what the engine's own teardown writes.
inline void useRunTemporaryFolder(const char *program)
{
    static const QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') +
                                      QFileInfo(QString::fromLocal8Bit(program)).fileName() +
                                      QStringLiteral("-XXXXXX"));
    if (!folder.isValid())
        return;
    // Others may pass through, as through the system's temporary folder, but
    // not list it: a case that runs a child as another user opens its own
    // folder to it, and each case's folder inside stays its owner's.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                             QFile::ExeOther);
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
}
