#pragma once

#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "features/settings/presentation/settings_navigation_item.h"
#include "features/settings/presentation/settings_navigation_panel.h"
#include "features/settings/presentation/settings_screen.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QTest>

#include <optional>
#include <ostream>

// One page of the home screen: a section of the rail and, for the settings,
// one of its own sections.
struct HomePage {
    const char *name;
    HomeSection section;
    std::optional<SettingsSection> settings;
};

inline void PrintTo(const HomePage &page, std::ostream *out) { *out << page.name; }

// Brings `widget` into its scroll areas' view and clicks its centre, as a
// hand does.
inline void clickDrawnHomeControl(QWidget *widget)
{
    if (!widget)
        return;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(widget, 0, 40);
    QCoreApplication::processEvents();
    if (!widget->isVisible() || widget->size().isEmpty())
        return;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The page's widget once opened from the rail (and the settings' own
// navigation) with clicks; null when it did not open.
inline QWidget *openHomePage(HomeScreen &home, const HomePage &page)
{
    clickDrawnHomeControl(home.navigation()->item(page.section));
    QWidget *shown =
        page.section == HomeSection::stream ? home.content()->workspaceLayer() : home.content()->sectionLayer();
    if (!page.settings || !shown)
        return shown;
    auto *screen = qobject_cast<SettingsScreen *>(shown);
    if (!screen)
        screen = shown->findChild<SettingsScreen *>();
    if (!screen)
        return nullptr;
    clickDrawnHomeControl(screen->navigationPanel()->item(*page.settings));
    return screen;
}
