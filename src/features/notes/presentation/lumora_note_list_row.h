#pragma once

#include "features/notes/domain/lumora_note.h"

#include <QWidget>

class LumoraText;
class LumoraThemeScope;
class QHBoxLayout;

// One note in a list: its title and a two-line preview of its body, the
// whole row one button; an optional trailing control (the dialog's delete
// button) sits at the right.
class LumoraNoteListRow final : public QWidget {
    Q_OBJECT

public:
    LumoraNoteListRow(LumoraThemeScope &theme, const LumoraNote &note, const QString &emptyLabel,
                      const QString &accessibleLabel, bool compact, QWidget *trailing = nullptr,
                      QWidget *parent = nullptr);

    // The body trimmed, every run of white space one space.
    static QString preview(const QString &body);

    const QString &noteId() const { return _noteId; }
    LumoraText *titleText() const { return _title; }
    LumoraText *previewText() const { return _preview; }
    bool isHovered() const { return _hovered; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _noteId;
    LumoraText *_title = nullptr;
    LumoraText *_preview = nullptr;
    bool _hovered = false;
    bool _compact = false;
};
