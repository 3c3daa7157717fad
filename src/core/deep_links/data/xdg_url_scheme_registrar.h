#pragma once

#include "core/deep_links/domain/url_scheme_registrar.h"

#include <QByteArray>
#include <QString>

// The freedesktop.org registration: a desktop entry that handles
// x-scheme-handler/lumora in the user's applications directory
// ($XDG_DATA_HOME/applications), made the default handler in the user's
// mimeapps.list ($XDG_CONFIG_HOME). Other entries of mimeapps.list are kept
// as they are; files are replaced atomically and only when they change.
class XdgUrlSchemeRegistrar final : public UrlSchemeRegistrar {
public:
    static constexpr const char *desktopFileName = "lumora-desk-url-handler.desktop";
    static constexpr const char *mimeType = "x-scheme-handler/lumora";

    explicit XdgUrlSchemeRegistrar(QString executablePath);

    // Throws LumoraException when a file cannot be written, ArgumentError
    // for an executable path that cannot be written into a desktop entry.
    QCoro::Task<void> registerScheme() override;

    // The desktop entry's Exec value for the executable: the path as one
    // argument (quoted only when it must be, core/common/desktop_entry_exec.h)
    // as the entry file spells it, then " %u".
    static QString execLine(const QString &executablePath);
    // mimeapps.list with the scheme's default handler set; only that line
    // changes, every other byte stays as it was.
    static QByteArray withDefaultHandler(const QByteArray &mimeAppsList);

private:
    QString _executablePath;
};
