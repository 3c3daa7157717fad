#pragma once

#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/presentation/root_gate.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "features/stream/presentation/stream_workspace.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "composed_home_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <functional>

// The composed program in the active window with the stream page's notes
// panel open on the note "Plan" ("Intro"), for what the keyboard does as a
// hand uses it: menus chosen and controls pressed with real clicks at the
// centre of what is drawn, keys typed into the window.
class ComposedNoteTest : public ComposedHomeTest {
protected:
    // `more` sets up the rest of the fake core, after the notes.
    void composeOnNote(QSize size, const std::function<void(FakeDesktopCore &)> &more = {})
    {
        notes = awaitTask(LumoraNotesController::load(
            LumoraNotesStore(QStringLiteral("u1"), temp.filePath(QStringLiteral("notes"))), clock));
        noteId = notes->create(QStringLiteral("Plan"), QStringLiteral("Intro")).id();
        notes->selectPanelNote(noteId);
        composeHome(size, [this, more](FakeDesktopCore &made) {
            made.notes = notes.get();
            made.notesPanel = true;
            if (more)
                more(made);
        });
        QApplication::setActiveWindow(gate.get());
        ASSERT_NE(awaitHome(), nullptr);
        ASSERT_TRUE(gate->isActiveWindow()) << "keys reach only the active window";
    }
    void TearDown() override
    {
        gate.reset();
        settle();
        if (notes)
            awaitTask(notes->shutdown());
    }

    StreamNotesPanel *notesPanel() const
    {
        auto *stream = qobject_cast<HomeStreamSection *>(gate->home()->content()->workspaceLayer());
        return stream ? qobject_cast<StreamNotesPanel *>(stream->workspace()->notesPanel()) : nullptr;
    }
    QString noteBody() const { return notes->byId(noteId) ? notes->byId(noteId)->body() : QString(); }
    LumoraDialogRoute *topDialog() const
    {
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(gate.get());
        return open.isEmpty() ? nullptr : qobject_cast<LumoraDialogRoute *>(open.last());
    }
    QString tr(const char *key) const { return localization.text(QString::fromLatin1(key)); }

    static void clickCentre(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Opens a desktop menu by its title and clicks the entry with that label
    // where the menu draws it.
    void chooseFromMenu(const char *menuKey, const char *entryKey)
    {
        HomeDesktopMenu *menu = gate->home()->topBar()->menu();
        for (QWidget *title : menu->menuButtons())
            if (title->accessibleName() == tr(menuKey))
                clickCentre(title);
        QWidget *panel = menu->openMenuWidget();
        ASSERT_NE(panel, nullptr) << "the menu did not open";
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(panel);
        for (int i = 0; read && i < read->childCount(); ++i) {
            if (read->child(i)->text(QAccessible::Name) != tr(entryKey))
                continue;
            QTest::mouseClick(panel, Qt::LeftButton, {}, panel->mapFromGlobal(read->child(i)->rect().center()));
            settle();
            return;
        }
        FAIL() << "no entry " << entryKey;
    }
    // Keys as the window receives them, wherever the focus is (the event
    // loop runs after each, as between a hand's keys).
    void type(const QString &text)
    {
        for (const QChar key : text) {
            QTest::keyClick(gate->windowHandle(), key.toLatin1());
            settle();
        }
    }
    void press(Qt::Key key) { QTest::keyClick(gate->windowHandle(), key); }

    std::unique_ptr<LumoraNotesController> notes;
    QString noteId;
};
