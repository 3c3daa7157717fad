#pragma once

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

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
              "ogg", "webm", "html", "css", "vk", "live", "links", "lumoralinks", "espeak", "ng", "windows", "linux",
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
    // Product names of more than one word.
    for (const char *product : {"Lumora Standard", "Apple Music", "YouTube Studio"})
        text.remove(QString::fromLatin1(product));
    // Addresses, paths and placeholders are data, not words.
    static const QRegularExpression data(
        QStringLiteral(R"((https?://\S+|\b[\w.-]+\.(com|app|example|json|png|local)\b\S*|\{[A-Za-z_]+\}|@\S+|#\S+))"));
    text.remove(data);
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z']+"));
    QStringList found;
    for (auto matches = word.globalMatch(text); matches.hasNext();) {
        const QString candidate = matches.next().captured(0);
        if (candidate.size() < 3 || namesNotTranslated().contains(candidate.toLower()))
            continue;
        // Mixed case inside a word (a camelCase id) is an identifier, not prose.
        if (candidate.mid(1) != candidate.mid(1).toLower())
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
        }
    }
    return texts;
}
