/*
 * Turns refused file saves into words: a toast for a single refusal, and a message box for the
 * files still unsaved at exit. The box and its follower both take their text from
 * settingsNotKeptText, so an updated warning reads like a fresh one. waitForAnswer keeps taking
 * events, which lets a click or a writer's retry reach the box meanwhile. When the follower
 * accepts the box, the same finished signal fires as for the button, and the wait ends.
 */
#include "app/presentation/file_save_notices.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/core_message_text.h"
#include "ui/localization/settings_file_text.h"
#include "ui/localization/translator.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

// The returned callback keeps references to both arguments, so the toast controller and the
// translator must outlive whoever holds it.
FileSaves::Tell toastRefusedSaves(LumoraToastController &toasts, const Translator &translator)
{
    return [&toasts, &translator](const QString &text) { toasts.warning(coreMessageText(translator, text)); };
}

namespace {

QPalette noticePalette(const LumoraColorScheme &colors)
{
    QPalette palette;
    // All three groups are set, so the box keeps the theme's colours when its window loses focus
    // or a part of it is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, colors.surfaceContainerLow);
        palette.setColor(group, QPalette::WindowText, colors.onSurface);
        palette.setColor(group, QPalette::Base, colors.surface);
        palette.setColor(group, QPalette::Text, colors.onSurface);
        palette.setColor(group, QPalette::Button, colors.surfaceContainerHigh);
        palette.setColor(group, QPalette::ButtonText, colors.onSurface);
        palette.setColor(group, QPalette::Highlight, colors.primary);
        palette.setColor(group, QPalette::HighlightedText, colors.onPrimary);
    }
    return palette;
}

} // namespace

QString settingsNotKeptText(const Translator &translator, const QList<FileSaves::NotKept> &files)
{
    struct Reason {
        FileSaveRefusal refusal;
        const char *key;
    };
    // The order of the rows is the order of the sentences. A refusal without a row here would
    // leave its files out of the text.
    static constexpr Reason reasons[] = {
        {FileSaveRefusal::noSpace, "ui.settingsNotKeptAtExit"},
        {FileSaveRefusal::notPermitted, "ui.settingsNotKeptNoPermission_4b9e21"},
        {FileSaveRefusal::other, "ui.settingsNotKeptNotWritten_c2d815"},
    };
    QStringList sentences;
    // Two files refused for noSpace and one for notPermitted give two sentences with a blank line
    // between them; a reason without files adds nothing, and an empty list gives an empty string.
    for (const Reason &reason : reasons) {
        QStringList names;
        for (const FileSaves::NotKept &file : files)
            if (file.refusal == reason.refusal)
                names << file.fileName;
        if (!names.isEmpty())
            sentences << translator.text(QString::fromLatin1(reason.key),
                                         {{QStringLiteral("files"), settingsFilesText(translator, names)}});
    }
    return sentences.join(QStringLiteral("\n\n"));
}

std::unique_ptr<QMessageBox> settingsNotKeptBox(const Translator &translator, const QList<FileSaves::NotKept> &files,
                                                const LumoraTheme &theme)
{
    auto box = std::make_unique<QMessageBox>();
    // The kit's warning sign in the theme's warning colour, not the
    // platform style's triangle.
    constexpr int noticeIconPixels = 40;
    // The icon is drawn in device pixels and then marked with the ratio: at 1.5 it is 60 pixels
    // wide and still takes up 40 logical ones.
    const qreal pixelRatio = box->devicePixelRatioF();
    QPixmap icon = lumoraIconPixmap(lumoraIconAsset(QStringLiteral("warning")),
                                    qRound(noticeIconPixels * pixelRatio), theme.palette().warning);
    icon.setDevicePixelRatio(pixelRatio);
    box->setIconPixmap(icon);
    box->setWindowTitle(translator.text(QStringLiteral("ui.settingsNotKeptAtExitTitle")));
    // Without this the box would guess the format, and a file name that looks like markup could be
    // rendered instead of shown.
    box->setTextFormat(Qt::PlainText);
    box->setText(settingsNotKeptText(translator, files));
    QPushButton *close = box->addButton(translator.text(QStringLiteral("ui.ok_9ce3bd")), QMessageBox::AcceptRole);
    box->setDefaultButton(close);
    box->setEscapeButton(close);
    box->setPalette(noticePalette(theme.colorScheme()));
    box->setAutoFillBackground(true);
    return box;
}

SettingsNotKeptFollower::SettingsNotKeptFollower(QMessageBox &box, FileSaves &saves, const Translator &translator)
    : _saves(saves)
{
    // The listener replaced here is called first on each change, so following the box does not
    // silence it. The box is watched through a QPointer because it may be deleted before the
    // follower.
    _previous = _saves.setWaitingChanged([this, shown = QPointer<QMessageBox>(&box), &translator] {
        if (_previous)
            _previous();
        if (!shown)
            return;
        const QList<FileSaves::NotKept> files = _saves.notKept();
        if (files.isEmpty()) {
            // Everything is on disk after all: nothing is left to tell.
            shown->accept();
            return;
        }
        shown->setText(settingsNotKeptText(translator, files));
    });
}

// Puts back the listener found at construction. Nested followers must therefore go in reverse
// order of creation, or one that is already destroyed would be installed again.
SettingsNotKeptFollower::~SettingsNotKeptFollower() { _saves.setWaitingChanged(std::move(_previous)); }

void waitForAnswer(QMessageBox &box)
{
    bool answered = false;
    const QMetaObject::Connection done =
        QObject::connect(&box, &QDialog::finished, &box, [&answered] { answered = true; });
    // Must be set before show(), as a change of modality has no effect on a visible window.
    box.setWindowModality(Qt::ApplicationModal);
    // Closing it is an answer, never the end of the program by itself.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.show();
    box.raise();
    box.activateWindow();
    // The visibility check also ends the wait if the box is hidden without a finished signal.
    // WaitForMoreEvents sleeps between events instead of spinning.
    while (!answered && box.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The handler writes to a local variable, so it must not stay connected to a box that outlives
    // this call.
    QObject::disconnect(done);
}
