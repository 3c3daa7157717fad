#pragma once

#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "features/stream/presentation/events_panel.h"
#include "features/stream/presentation/stream_viewer_list_panel.h"
#include "features/stream/presentation/stream_workspace.h"
#include "features/stream/presentation/stream_workspace_window.h"
#include "support/fake_desktop_core.h"
#include "support/fake_music_queue_panel_source.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include "ui/design_system/controls/lumora_text.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The fake core with a music coordinator behind the workspace's music panel.
class WorkspaceTestCore final : public FakeDesktopCore {
public:
    using FakeDesktopCore::FakeDesktopCore;
    MusicQueuePanelSource *musicQueuePanelSource() const override { return music; }
    MusicQueuePanelSource *music = nullptr;
};

// The narrowest a side column may be: 248, or what the header of its widest
// panel among `panels` needs, as the panels measure it.
inline int workspaceColumnFloor(const StreamWorkspace &workspace, std::initializer_list<StreamWorkspacePanel> panels)
{
    int widest = 248;
    for (const StreamWorkspacePanel panel : panels) {
        QWidget *view = workspace.panelView(panel);
        if (!view || !view->isVisibleTo(&workspace))
            continue;
        if (auto *events = qobject_cast<EventsPanel *>(view))
            widest = std::max(widest, events->minimumContentWidth());
        else if (auto *list = qobject_cast<StreamViewerListPanel *>(view))
            widest = std::max(widest, list->minimumContentWidth());
    }
    return widest;
}

// The texts under `root` shown now but not whole, each as "text -> shown"
// or "text -> clipped by" the box that cuts it off; texts under `except`
// (rows of the viewers' own words) are left out. A wrapped text is whole
// when its lines hold every character of it.
inline QStringList workspaceCutTexts(const QWidget &root, const QWidget *except = nullptr)
{
    QStringList cut;
    for (const LumoraText *text : root.findChildren<LumoraText *>()) {
        if (!text->isVisibleTo(&root) || text->text().isEmpty())
            continue;
        if (except && except->isAncestorOf(text))
            continue;
        // Wrapped lines say nothing of the spaces they broke at.
        const QString shown = text->wraps() ? text->wrappedLines().join(QString()) : text->shownText();
        const auto withoutSpaces = [](QString line) { return line.remove(QRegularExpression(QStringLiteral("\\s"))); };
        if (withoutSpaces(shown) != withoutSpaces(text->text())) {
            cut << text->text() + QStringLiteral(" -> ") + shown;
            continue;
        }
        // Nor may a box it stands in clip it, up to a scroll area's
        // viewport (whose content lies beyond it on purpose).
        QRect box(QPoint(), text->size());
        for (const QWidget *child = text; child != &root && child->parentWidget(); child = child->parentWidget()) {
            const QWidget *parent = child->parentWidget();
            if (qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
                && static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent)
                break;
            box.translate(child->pos());
            if (!parent->rect().contains(box)) {
                cut << text->text() + QStringLiteral(" -> clipped by ") + QString::fromLatin1(parent->metaObject()->className());
                break;
            }
        }
    }
    return cut;
}

// The main window's two width requests, recorded; the widening one takes
// 10 ms of the virtual clock, as a real resize would take a while.
class RecordingWorkspaceWindow final : public StreamWorkspaceWindow {
public:
    explicit RecordingWorkspaceWindow(Clock &clock) : _clock(clock) {}
    QCoro::Task<void> setMinimumContentWidth(double available, double required) override
    {
        minimumRequests.append({available, required});
        co_return;
    }
    QCoro::Task<void> ensureContentWidth(double available, double required) override
    {
        ensureRequests.append({available, required});
        co_await _clock.sleep(std::chrono::milliseconds(10));
    }
    QList<std::pair<double, double>> minimumRequests;
    QList<std::pair<double, double>> ensureRequests;

private:
    Clock &_clock;
};

// A workspace over the fake core in a shown window, English texts, a theme
// on a virtual clock with animations off.
class WorkspaceFixture : public ::testing::Test {
protected:
    WorkspaceFixture() : scope(clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)))
    {
        scope.setAnimationsEnabled(false);
        localization.initialize();
        core.music = &music;
        music.panelShown = false;
        window.resize(1600, 900);
    }

    StreamWorkspaceContext context()
    {
        return StreamWorkspaceContext{core, scope, localization, clock, &toasts, nullptr, &browser,
                                      [this](const PlatformUser &user) { openedViewers << user.key(); }};
    }

    StreamWorkspace &build(StreamWorkspace::Config config = {})
    {
        config.window = &windowRequests;
        if (!config.openConnections)
            config.openConnections = [this] { ++connectionsOpened; };
        workspace = std::make_unique<StreamWorkspace>(context(), std::move(config), &window);
        workspace->resize(window.size());
        window.show();
        workspace->show();
        settle();
        return *workspace;
    }

    void resize(int width, int height = 900)
    {
        window.resize(width, height);
        workspace->resize(width, height);
        settle();
    }

    void settle()
    {
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(0));
        }
    }

    VirtualClock clock;
    LumoraThemeScope scope;
    QTemporaryDir temp;
    LumoraLocalization localization{temp.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    LumoraToastController toasts{clock};
    RecordingSystemBrowser browser;
    // What core.demo points at once a test loads the demo data.
    DemoWorkspaceData demo;
    WorkspaceTestCore core;
    FakeMusicQueuePanelSource music;
    RecordingWorkspaceWindow windowRequests{clock};
    QWidget window;
    std::unique_ptr<StreamWorkspace> workspace;
    QStringList openedViewers;
    int connectionsOpened = 0;
};
