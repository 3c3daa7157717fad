#pragma once

#include <QWidget>

class LumoraThemeScope;
class StreamSelectableText;

// A generated AI summary among the chat rows: a primary-tinted block with
// the sparkle icon, the assistant's name and the selectable summary text.
class StreamSummaryChatItem final : public QWidget {
    Q_OBJECT

public:
    StreamSummaryChatItem(LumoraThemeScope &theme, const QString &title, const QString &text,
                          QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _title;
    StreamSelectableText *_text;
};
