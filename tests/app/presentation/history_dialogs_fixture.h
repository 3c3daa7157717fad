/*
 * Gives dialog tests a visible window, a context built from the shell's services, and helpers to
 * load notes, press buttons in the topmost dialog and save pictures. Test classes derive from the
 * fixture and open their dialogs over its host widget. The free definitions are inline, so several
 * test sources can include them.
 */
#pragma once

// The notes and stream marker dialogs over a plain host widget, with a fake
// core and the shell's services.
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"
#include "app/presentation/stream_markers/stream_marker_timestamp_chip.h"
#include "app/runtime/demo_workspace_data.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/sessions/domain/platform_stream.h"
#include "features/notes/presentation/lumora_note_list_row.h"
#include "features/notes/presentation/lumora_notes_picker_dialog.h"
#include "features/notes/presentation/notes_page_transition.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_view_context.h"
#include "features/stream_markers/presentation/stream_marker_format.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "app/presentation/history/history_screen_dialog.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <QApplication>
#include <QDir>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPainter>
#include <QTest>

#include <string_view>

// A fixed instant, so times shown in the dialogs do not depend on when the tests run.
inline const UtcTime historyCaptureTime = UtcTime::fromMillis(1'700'000'000'000);

// The offset counts from the capture start: 90 puts the mark a minute and a half in, and 0 puts it
// at the start. The marked instant is passed three times, so those times agree.
inline StreamMarker storedMarker(const QString &id, const QString &sessionId, int secondsAfterCapture,
                          std::optional<QString> description, StreamMarkerAuthor author = StreamMarkerAuthor::streamer())
{
    const UtcTime marked = historyCaptureTime + std::chrono::seconds(secondsAfterCapture);
    return StreamMarker(id, sessionId, historyCaptureTime, marked, std::move(description), marked, marked,
                        std::move(author), {});
}

class HistoryDialogsTest : public ShellTest {
protected:
    // The fixed size keeps layouts and pictures comparable between runs.
    void SetUp() override
    {
        host.resize(900, 760);
        host.show();
    }

    // Each call opens a new controller on the same user and directory, so a second call can check
    // what the first one wrote. The caller owns the result.
    std::unique_ptr<LumoraNotesController> loadNotes()
    {
        return awaitTask(LumoraNotesController::load(
            LumoraNotesStore(QStringLiteral("u1"), temp.filePath(QStringLiteral("support"))), clock));
    }

    // The topmost dialog's button with that label.
    LumoraButton *topButton(const QString &label)
    {
        // Takes the visible label, not a localization key.
        return topDialogButton(host, label);
    }

    // Takes a localization key and looks the button up by its translated text. A missing button
    // ends only this helper, not the calling test, which goes on with a recorded failure.
    void confirmTopDialog(const QString &key = QStringLiteral("ui.delete_f6fdbe"))
    {
        LumoraButton *confirm = topButton(localization.text(key));
        ASSERT_NE(confirm, nullptr);
        click(confirm);
        settle();
    }

    // What takes a click in each state pictured is a control to a screen reader.
    void saveScreenshot(const QString &name, bool dark)
    {
        // A failure here does not stop the picture from being saved.
        EXPECT_TRUE(everyClickableIsAControl(host)) << name.toStdString();
        // The folder comes from TEST_ARTIFACTS, or the system's temporary directory when that is
        // unset.
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
        QDir().mkpath(directory);
        // The theme's backdrop under the children, not the platform's
        // default window grey (a panel is drawn on the workspace backdrop).
        QImage image = renderAtTwiceTheSize(host, scope.theme().scaffoldBackground());
        // The flag only picks the suffix, so "notes" with dark set gives notes_dark.png; the
        // caller must already have applied the matching theme.
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, dark ? "dark" : "light");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }

    QWidget host;
    FakeDesktopCore core;
    // Built from base class members, which are constructed before it and destroyed after it.
    HistoryDialogContext dialog{scope, localization, toasts};
};
