#pragma once

#include "features/settings/presentation/settings_screen_services.h"
#include "features/settings/presentation/settings_section.h"
#include "features/settings/presentation/settings_view_context.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LumoraPageShell;
class QHBoxLayout;
class QScrollArea;
class SettingsCompactNavigation;
class SettingsNavigationPanel;
class SettingsSectionContent;

// The settings page: the side navigation (from 780 px) or a compact select
// above the page (narrower), and the page frame with the shown section's
// title, description, icon and cards. The developers' section exists only
// while developer tools are visible; the page remembers it and returns to it
// when they are shown again. The stream history section's page fills the
// height and scrolls by itself.
class SettingsScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideWidth = 780;

    using SectionChanged = std::function<void(SettingsSection)>;

    SettingsScreen(SettingsViewContext context, SettingsScreenServices services, SettingsSection section,
                   SectionChanged onSectionChanged, bool developerToolsVisible = false, QWidget *parent = nullptr);

    SettingsSection currentSection() const { return _current; }
    // What the page shows: the application section in place of the
    // developers' one while developer tools are hidden.
    SettingsSection shownSection() const;
    bool isWide() const { return _wide; }
    bool developerToolsVisible() const { return _developerTools; }

    // The section the owner hands in (when it differs from the last one
    // handed in and from the current one, the page switches to it).
    void setSection(SettingsSection section);
    // A choice of either navigation; refused for the developers' section
    // while developer tools are hidden, nothing for the current section.
    void select(SettingsSection section);
    void setDeveloperToolsVisible(bool visible);
    // Replaces the controllers (the owner builds some with the screen as
    // their parent) and builds the page anew.
    void setServices(SettingsScreenServices services);

    SettingsNavigationPanel *navigationPanel() const;
    SettingsCompactNavigation *compactNavigation() const;
    LumoraPageShell *page() const;
    SettingsSectionContent *sectionContent() const;
    QWidget *historyPage() const { return _history; }
    // The page's scroll area; none for the history page.
    QScrollArea *scrollArea() const;
    int buildCount() const { return _builds; }

public Q_SLOTS:
    // Builds the page anew in the current language, on the same section.
    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void resetContentScroll();
    void enterSection(SettingsSection section);

    SettingsViewContext _context;
    SettingsScreenServices _services;
    SectionChanged _onSectionChanged;
    SettingsSection _given;
    SettingsSection _current;
    bool _developerTools;
    bool _wide = true;
    int _builds = 0;
    QHBoxLayout *_row;
    QPointer<QWidget> _view;
    QPointer<SettingsNavigationPanel> _navigation;
    QPointer<SettingsCompactNavigation> _compact;
    QPointer<LumoraPageShell> _page;
    QPointer<SettingsSectionContent> _content;
    QPointer<QWidget> _history;
};
