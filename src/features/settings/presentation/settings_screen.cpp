/*
 * Holds the page's state (section, width class, developer tools, services) and turns each change
 * of it into a full rebuild of one view widget. Choices from either navigation come in through
 * select(), which reports them to the owner, while setSection() takes the owner's choice without
 * reporting it back. Both go through enterSection(), which drops unsaved drafts, rebuilds and
 * scrolls to the top. Other rebuilds keep the section and its drafts. The pointers to the parts
 * are replaced at each rebuild, so callers should fetch them anew.
 */
#include "features/settings/presentation/settings_screen.h"

#include "features/settings/presentation/settings_compact_navigation.h"
#include "features/settings/presentation/settings_navigation_panel.h"
#include "features/settings/presentation/settings_section_content.h"
#include "ui/design_system/controls/lumora_page_frame.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

SettingsScreen::SettingsScreen(SettingsViewContext context, SettingsScreenServices services, SettingsSection section,
                               SectionChanged onSectionChanged, bool developerToolsVisible, QWidget *parent)
    : QWidget(parent), _context(context), _services(std::move(services)),
      _onSectionChanged(std::move(onSectionChanged)), _given(section), _current(section),
      _developerTools(developerToolsVisible), _row(new QHBoxLayout(this))
{
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    // The width here is the one before any layout. When the first real width falls on the other
    // side of 780, resizeEvent corrects the flag and rebuilds.
    _wide = width() >= wideWidth;
    rebuild();
}

SettingsSection SettingsScreen::shownSection() const
{
    // Only the shown section is replaced; _current keeps the developers' section, which is how the
    // page can return to it.
    if (_current == SettingsSection::dataDiagnostics && !_developerTools)
        return SettingsSection::application;
    return _current;
}

void SettingsScreen::setSection(SettingsSection section)
{
    const SettingsSection before = _given;
    // Remembered even when the page doesn't move. If the owner gave A and the user then picked B,
    // handing in A again changes nothing, so a repeated value does not undo the user's choice.
    _given = section;
    if (section == before || section == _current)
        return;
    enterSection(section);
}

void SettingsScreen::select(SettingsSection section)
{
    if (section == SettingsSection::dataDiagnostics && !_developerTools)
        return;
    // Compared with _current, not with the shown section: while the application section stands in
    // for the hidden developers' one, picking it still counts as a change and is reported.
    if (section == _current)
        return;
    enterSection(section);
    if (_onSectionChanged)
        _onSectionChanged(section);
}

void SettingsScreen::enterSection(SettingsSection section)
{
    // Leaving a section drops what was typed there and not saved; only the
    // rebuilds of the same section (language, developer tools, width) keep it.
    if (_context.drafts)
        _context.drafts->clearAll();
    // Set after the drafts are cleared and before the rebuild, which reads the section through
    // shownSection() and must find no old drafts to restore.
    _current = section;
    rebuild();
    resetContentScroll();
}

void SettingsScreen::setDeveloperToolsVisible(bool visible)
{
    if (visible == _developerTools)
        return;
    _developerTools = visible;
    rebuild();
}

void SettingsScreen::setServices(SettingsScreenServices services)
{
    _services = std::move(services);
    rebuild();
}

void SettingsScreen::retranslate()
{
    rebuild();
}

SettingsNavigationPanel *SettingsScreen::navigationPanel() const
{
    return _navigation;
}

SettingsCompactNavigation *SettingsScreen::compactNavigation() const
{
    return _compact;
}

LumoraPageShell *SettingsScreen::page() const
{
    return _page;
}

SettingsSectionContent *SettingsScreen::sectionContent() const
{
    return _content;
}

QScrollArea *SettingsScreen::scrollArea() const
{
    return _page ? _page->frame()->scrollArea() : nullptr;
}

void SettingsScreen::resetContentScroll()
{
    QScrollArea *scroll = scrollArea();
    if (!scroll)
        return;
    scroll->verticalScrollBar()->setValue(0);
    // Once more after the page has laid out its new content.
    QTimer::singleShot(0, this, [self = QPointer<SettingsScreen>(this)] {
        if (self)
            if (QScrollArea *again = self->scrollArea())
                again->verticalScrollBar()->setValue(0);
    });
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    const bool wide = event->size().width() >= wideWidth;
    // Only crossing the 780 px limit rebuilds: going from 800 to 790 keeps the view, going from
    // 790 to 779 replaces it.
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
    QWidget::resizeEvent(event);
}

void SettingsScreen::rebuild()
{
    if (_view) {
        _row->removeWidget(_view);
        _view->hide();
        // Deleted later, not at once, because the click that led here may come from an item inside
        // this view and its handler is still running.
        _view->deleteLater();
    }
    const SettingsSection shown = shownSection();
    auto onSelect = [self = QPointer<SettingsScreen>(this)](SettingsSection section) {
        if (self)
            self->select(section);
    };
    auto *view = new QWidget;
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The old view still exists until its deferred deletion, so these pointers would not turn null
    // by themselves and could name the wrong navigation.
    _navigation = nullptr;
    _compact = nullptr;
    if (_wide) {
        _navigation = new SettingsNavigationPanel(_context, shown, onSelect, _developerTools);
        row->addWidget(_navigation);
    } else {
        _compact = new SettingsCompactNavigation(_context, shown, onSelect, _developerTools);
    }
    _content = nullptr;
    _history = nullptr;
    LumoraPageShell::Options options;
    options.title = settingsSectionLabel(shown, _context.translator);
    options.description = settingsSectionDescription(shown, _context.translator);
    options.icon = QString::fromLatin1(settingsSectionInfo(shown).icon);
    options.accentColor = _context.theme.theme().accent();
    // Null in the wide layout, where the side panel does the navigating.
    options.topNavigation = _compact;
    if (shown == SettingsSection::streamHistory) {
        // Called on every rebuild that shows the history, so the page is built afresh each time
        // and must not rely on state of its own to survive.
        _history = _services.buildHistoryPage ? _services.buildHistoryPage() : new QWidget;
        options.body = _history;
        options.scrollable = false;
    } else {
        _content = new SettingsSectionContent(_context, _services, shown);
        options.body = _content;
        options.scrollable = true;
    }
    _page = new LumoraPageShell(_context.theme, std::move(options));
    // The stretch gives the page the width left beside the fixed-width panel, or all of it in the
    // narrow layout.
    row->addWidget(_page, 1);
    _view = view;
    _row->addWidget(view);
    ++_builds;
}

#include "moc_settings_screen.cpp"
