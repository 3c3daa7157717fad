#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QString>

#include <gtest/gtest.h>

// Writes `bytes` to `path`, making its folder first; a test failure when the
// file cannot be opened.
inline void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The bytes at `path`; empty when there is no such file.
inline QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of every unreadable version kept beside `path`
// ("<file>.unreadable-…"), oldest name first.
inline QList<QByteArray> setAsideTestFiles(const QString &path)
{
    const QFileInfo info(path);
    QList<QByteArray> kept;
    const QStringList names = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files,
                                                   QDir::Name);
    for (const QString &name : names)
        kept.append(readTestFile(info.dir().filePath(name)));
    return kept;
}
