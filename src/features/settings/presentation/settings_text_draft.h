#pragma once

#include <QObject>
#include <QString>

// The observable text of a field whose draft outlives the panels that show
// it (the speech template being edited, the voice preview's test message):
// the card owns it, panels listen and write.
class SettingsTextDraft final : public QObject {
    Q_OBJECT

public:
    explicit SettingsTextDraft(QString text = {}, QObject *parent = nullptr);

    const QString &text() const { return _text; }
    // Announces changed() only when the text differs.
    void setText(const QString &text);

Q_SIGNALS:
    void changed();

private:
    QString _text;
};
