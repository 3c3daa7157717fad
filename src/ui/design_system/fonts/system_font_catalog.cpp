#include "ui/design_system/fonts/system_font_catalog.h"

#include <QFontDatabase>
#include <QRegularExpression>

QCoro::Task<QStringList> SystemFontCatalog::load()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            families.append(family);
    }
    co_return fromDatabaseFamilies(families);
}

QStringList SystemFontCatalog::fromDatabaseFamilies(const QStringList &families)
{
    // Qt names a family offered by two foundries "Family [Foundry]"; CSS and
    // the overlay pages know only "Family".
    static const QRegularExpression foundry(QStringLiteral(R"(\s*\[[^\]]*\]\s*$)"));
    QStringList names;
    names.reserve(families.size());
    for (QString family : families)
        names.append(family.remove(foundry));
    return buildCatalog({names});
}
