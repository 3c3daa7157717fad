/*
 * Reads the process's effective capabilities from /proc to tell whether mode bits bind it, and can
 * rerun the current test in a child started through setpriv. The mask tested here covers the same
 * three capabilities that setpriv drops.
 */
#include "support/without_permission_override.h"

#include "support/child_test_run.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

namespace {

// What overrides a file's or a folder's mode bits: CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH and CAP_FOWNER (capability numbers 1 to 3).
constexpr quint64 permissionOverrideCapabilities = (1u << 1) | (1u << 2) | (1u << 3);

// The CapEff value is hexadecimal: "0000000000000002" gives 2, which overlaps the mask 14. An
// unreadable status file or a missing line gives 0, which counts as no override.
quint64 effectiveCapabilities()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

} // namespace

bool overridesFilePermissions() { return (effectiveCapabilities() & permissionOverrideCapabilities) != 0; }

void expectThisTestPassesWithoutPermissionOverride()
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_FALSE(setpriv.isEmpty()) << "setpriv (util-linux) is needed to run this test without the superuser's "
                                       "permission override";
    const QString dropped = QStringLiteral("-dac_override,-dac_read_search,-fowner");
    // For root, a newly executed program gains the union of the inheritable and bounding sets, so
    // both must lose the capabilities. The closing "--" ends setpriv's own options.
    expectThisTestPassesInAChild({setpriv, QStringLiteral("--bounding-set=") + dropped,
                                  QStringLiteral("--inh-caps=") + dropped, QStringLiteral("--")});
}
