#pragma once

#include "app/windowing/startup_registration.h"

#include <QString>

// Start at login through a desktop entry in the user's autostart folder
// (normally ~/.config/autostart/<id>.desktop). The entry counts as ours and
// enabled only when its Exec line starts exactly the running executable
// (however it is quoted), so an entry left by a copy of the program
// elsewhere reads as disabled, and when neither "Hidden=true" nor
// "X-GNOME-Autostart-enabled=false" (what the desktop's own startup tool
// writes to switch it off) is set.
// Enabling rewrites only the keys it owns and keeps the others.
class XdgAutostartRegistration final : public StartupRegistration {
public:
    static constexpr const char *applicationId = "lumora-desk";

    XdgAutostartRegistration(QString autostartDirectory, QString executablePath);
    // The user's autostart folder and the running executable.
    static XdgAutostartRegistration forThisUser();

    bool isEnabled() const override;
    void enable() override;
    void disable() override;

    QString entryPath() const;
    // The Exec command that starts the executable: the path as one argument
    // (quoted only when it must be, core/common/desktop_entry_exec.h). A
    // path with "%" in it is started through env: "%" must be written "%%"
    // in an Exec line, and the session's autostart loader (systemd's) looks
    // the first argument up as a file name before it undoes that, so the
    // program's own path cannot come first.
    static QString commandFor(const QString &executablePath);

private:
    QString _directory;
    QString _executable;
};
