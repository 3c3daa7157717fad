/*
 * Registers the kit's compiled-in resources, loads its font faces from them and sets the
 * application font. The order matters: a face's resource path can only be opened once the
 * resources are registered, and the faces are loaded before the default font is set. Registering
 * and loading run once per process through function-local statics, while setting the font is
 * repeated on each install call.
 */
#include "ui/design_system/fonts/lumora_fonts.h"

#include "ui/design_system/theme/lumora_design_profile.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResourcesOnce()
{
    Q_INIT_RESOURCE(lumora_design_system);
}

namespace {
Q_LOGGING_CATEGORY(lcFonts, "lumora.ui.fonts")
}

void initLumoraDesignSystemResources()
{
    static const bool done = [] {
        initResourcesOnce();
        return true;
    }();
    Q_UNUSED(done);
}

QStringList loadLumoraFonts()
{
    initLumoraDesignSystemResources();
    // The first call's result is kept, failures included: a face that did not load then is not
    // tried again.
    static const QStringList families = [] {
        QStringList loaded;
        for (const char *face : {"Montserrat_400Regular", "Montserrat_500Medium", "Montserrat_600SemiBold",
                                 "Montserrat_700Bold"}) {
            const QString path = QStringLiteral(":/lumora/assets/fonts/%1.ttf").arg(QLatin1String(face));
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0) {
                qCWarning(lcFonts) << "Could not load the font" << path;
                continue;
            }
            // Several faces can report the same family, so a name already in the list is not added
            // twice.
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                if (!loaded.contains(family))
                    loaded.append(family);
            }
        }
        return loaded;
    }();
    return families;
}

QFont installLumoraFonts()
{
    return installLumoraFonts(LumoraDesignProfile::standard());
}

QFont installLumoraFonts(const LumoraDesignProfile &profile)
{
    loadLumoraFonts();
    const QFont font = LumoraTextTheme::standard().bodyMedium.font(QStringList{profile.fontFamily} +
                                                                    profile.fallbackFamilies);
    QGuiApplication::setFont(font);
    return font;
}
