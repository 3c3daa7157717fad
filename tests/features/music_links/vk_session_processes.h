#pragma once

#include <QString>
#include <QStringList>

// The VK browser session across program runs: each step runs in a process of
// its own (the browser profile is prepared once per process), started from
// this test binary with one of these modes as its first argument.
namespace vk_session_processes {

constexpr const char *writeMode = "--vk-session-write";
constexpr const char *checkMode = "--vk-session-check";

// Signs in on a fixture page in the profile under `storage`, then ends as
// the program does. Prints "signed in" once the page set its session cookie.
int write(const QString &storage);
// Runs the session test on the profile under `storage` and prints
// "session: <state>"; with `signOut` also signs out and prints
// "signed out: <state>" and "sent: <the Cookie header the browser then
// sends to the site, or none>". Prints "no engine" when the web engine
// cannot start here.
int check(const QString &storage, bool signOut);

// Runs one mode in a new process of this binary and gives what it printed
// (empty when it did not end with status 0 within two minutes).
QStringList run(const QStringList &arguments);

} // namespace vk_session_processes
