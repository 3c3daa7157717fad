#pragma once

#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <functional>

// The scan behind the untranslated-text tests: every text the streamer
// reads goes through the translation tables, so a screen shown in another
// language holds no English word. It reads the texts of the visible widgets
// (labels, the kit's texts, buttons and chips) and finds the Latin words
// that are neither names (of platforms, products, keys, formats) nor data.

// Words that are the same in every language: names of platforms, products
// and formats, and the fake core's data.
inline const QSet<QString> &namesNotTranslated()
{
    static const QSet<QString> names = [] {
        QSet<QString> words;
        for (const char *word :
             {"lumora", "twitch", "youtube", "tiktok", "kick", "google", "gemini", "spotify", "apple", "yandex", "steam",
              "obs", "tts", "api", "url", "http", "https", "localhost", "json", "png", "svg", "gif", "mp3", "wav",
              "ogg", "webm", "html", "css", "vk", "links", "lumoralinks", "espeak", "ng", "windows", "linux",
              "sapi", "ai", "ada", "streamer", "example", "com", "www", "app", "ms", "px", "fps", "id", "beta",
              "eventsub", "pubsub", "oauth", "super", "chat", "sticker", "bits", "hd", "ok", "dev", "local",
              // Keys as keyboards print them.
              "alt", "shift", "ctrl", "meta", "win", "cmd", "esc", "tab", "enter", "space", "del", "ins", "home",
              "end", "pgup", "pgdown", "backspace"})
            words.insert(QString::fromLatin1(word));
        return words;
    }();
    return names;
}

// The Latin words of `text` that are not names ("Not linked" gives "not", "linked").
inline QStringList englishWordsIn(QString text)
{
    // A key shown as it is ("ui.toggleTTS_a2fabf") never reached the tables.
    static const QRegularExpression rawKey(QStringLiteral(R"(\b(ui|lumora_links|widgets)\.[A-Za-z0-9_.]+)"));
    if (const QRegularExpressionMatch key = rawKey.match(text); key.hasMatch())
        return {key.captured(0)};
    // A language's name in that language, as the language selects list them
    // (of the supported languages only English is written in Latin letters).
    if (text == QLatin1String("English"))
        return {};
    // Product names of more than one word.
    for (const char *product : {"Lumora Desk", "Lumora Standard", "Apple Music", "YouTube Studio", "Google AI Studio",
                                "TikTok LIVE"})
        text.remove(QString::fromLatin1(product));
    // Addresses, paths and placeholders are data, not words.
    static const QRegularExpression data(
        QStringLiteral(R"((https?://\S+|\b[\w.-]+\.(com|app|example|json|png|local|link)\b\S*|\{[A-Za-z_]+\}|@\S+|#\S+))"));
    text.remove(data);
    // A page address's own part as the whole text ("your-name", the example
    // of a links page's address, which allows only a-z, 0-9, "-" and "_").
    static const QRegularExpression slug(QStringLiteral(R"(^[a-z0-9]+(-[a-z0-9]+)+$)"));
    if (slug.match(text.trimmed()).hasMatch())
        return {};
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z']+"));
    QStringList found;
    for (auto matches = word.globalMatch(text); matches.hasNext();) {
        const QString candidate = matches.next().captured(0);
        if (candidate.size() < 3 || namesNotTranslated().contains(candidate.toLower()))
            continue;
        // Mixed case inside a word (a camelCase id) is an identifier, not prose.
        if (candidate.mid(1) != candidate.mid(1).toLower())
            continue;
        // One letter repeated ("wwwww") is an example of chat noise, not prose.
        if (candidate.count(candidate.front()) == candidate.size())
            continue;
        found.append(candidate);
    }
    return found;
}

// The texts shown by the visible widgets under `root`.
inline QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    const auto visible = [root](QWidget *widget) { return widget->isVisibleTo(root) && widget->width() > 0; };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!visible(widget))
            continue;
        if (auto *text = qobject_cast<LumoraText *>(widget)) {
            texts.append(text->text());
        } else if (auto *button = qobject_cast<LumoraButton *>(widget)) {
            texts.append(button->label());
        } else if (auto *chip = qobject_cast<LumoraChip *>(widget)) {
            texts.append(chip->label());
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            QString shown = label->text();
            if (Qt::mightBeRichText(shown)) {
                QTextDocument document;
                document.setHtml(shown);
                shown = document.toPlainText();
            }
            texts.append(shown);
        } else if (auto *qtButton = qobject_cast<QAbstractButton *>(widget)) {
            texts.append(qtButton->text());
        } else if (auto *select = qobject_cast<LumoraSelectField *>(widget)) {
            texts.append(select->shownText());
        }
        // The kit's controls name their action in a tooltip ("Close", "More actions").
        if (auto *control = qobject_cast<LumoraControl *>(widget); control && !control->toolTipText().isEmpty())
            texts.append(control->toolTipText());
    }
    return texts;
}

// Presses a control as a pointer does (press and release at its centre).
inline void pressLikeAPointer(QWidget *widget)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Turns down any window-modal Qt dialog (a file dialog) as soon as it shows,
// so a press that opens one does not wait for an answer.
class QtDialogRefuser final : public QObject {
public:
    QtDialogRefuser() { QCoreApplication::instance()->installEventFilter(this); }
    ~QtDialogRefuser() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched))
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
};

// Opens every dialog, confirmation and menu the visible controls under `root`
// open: presses each button, icon button and action button, and runs each
// entry of a more-actions menu. Every overlay that opens over `window` is
// handed to `scan` with what opened it, walked the same way itself (to
// `depth` levels: a dialog's own confirmations), then closed unanswered, so
// nothing is confirmed. `settle` runs the event loop between steps. A press
// that opens no overlay (it acts at once) is part of the walk: the fake
// behind the screen takes it. Returns how many overlays were scanned.
inline int openEveryDialogUnder(QWidget *root, QWidget *window,
                                const std::function<void(QWidget *overlay, const QString &opener)> &scan,
                                const std::function<void()> &settle, int depth = 2)
{
    QtDialogRefuser refuser;
    int scanned = 0;
    const auto closeNewOverlays = [&](const QList<LumoraOverlay *> &before, const QString &opener) {
        settle();
        for (const QPointer<LumoraOverlay> overlay : LumoraOverlay::openOverlays(window)) {
            if (before.contains(overlay.data()) || overlay->isClosed())
                continue;
            scan(overlay, opener);
            ++scanned;
            if (depth > 1)
                scanned += openEveryDialogUnder(overlay, window, scan, settle, depth - 1);
            if (overlay && !overlay->isClosed())
                overlay->close();
        }
        settle();
    };
    QList<QPointer<QWidget>> controls;
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (qobject_cast<LumoraButton *>(widget) || qobject_cast<LumoraIconButton *>(widget)
            || qobject_cast<LumoraWorkspaceIconButton *>(widget) || qobject_cast<LumoraWorkspaceActionButton *>(widget)
            || qobject_cast<LumoraActionMenuButton *>(widget))
            controls.append(widget);
    for (const QPointer<QWidget> &control : controls) {
        if (!control || !control->isVisibleTo(root) || !control->isEnabled() || control->width() <= 0)
            continue;
        // A confirmation's own yes is never given.
        if (control->objectName() == QLatin1String("confirm"))
            continue;
        QString opener = QString::fromLatin1(control->metaObject()->className());
        if (auto *button = qobject_cast<LumoraButton *>(control.data()))
            opener = button->label();
        else if (auto *kitControl = qobject_cast<LumoraControl *>(control.data()); kitControl && !kitControl->toolTipText().isEmpty())
            opener = kitControl->toolTipText();
        if (auto *menu = qobject_cast<LumoraActionMenuButton *>(control.data())) {
            const QList<LumoraActionMenuItem> items = menu->items();
            for (const LumoraActionMenuItem &item : items) {
                if (!item.onSelected)
                    continue;
                const QList<LumoraOverlay *> before = LumoraOverlay::openOverlays(window);
                item.onSelected();
                closeNewOverlays(before, opener + QStringLiteral(" > ") + item.label);
            }
        }
        if (!control)
            continue;
        const QList<LumoraOverlay *> before = LumoraOverlay::openOverlays(window);
        pressLikeAPointer(control);
        closeNewOverlays(before, opener);
    }
    return scanned;
}
