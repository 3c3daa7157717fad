#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"
#include <QWidget>

class DesktopWindowController;
class LumoraThemeScope;
class LumoraTween;
class Translator;

enum class DesktopCaptionGlyph { minimize, maximize, restore, close };

// One caption button: a 40 x 32 square drawn in the theme's muted text
// colour with a hover fill (the close button turns red when hovered).
class DesktopCaptionButton final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    DesktopCaptionButton(LumoraThemeScope &theme, DesktopCaptionGlyph glyph, const QString &label,
                         QWidget *parent = nullptr);

    DesktopCaptionGlyph glyph() const { return _glyph; }
    void setGlyph(DesktopCaptionGlyph glyph, const QString &label);
    QSize sizeHint() const override { return QSize(40, 32); }
    // A button named by its label (the owner's accessible name).
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    DesktopCaptionGlyph _glyph;
    LumoraTween *_hover;
    bool _pressed = false;
};

// The caption buttons of the frameless main window: minimise, maximise or
// restore, close. Close runs the controller's exit sequence.
class DesktopWindowControls final : public QWidget {
    Q_OBJECT

public:
    DesktopWindowControls(DesktopWindowController &controller, LumoraThemeScope &theme, const Translator &translator,
                          QWidget *parent = nullptr);

    DesktopCaptionButton *minimizeButton() const { return _minimize; }
    DesktopCaptionButton *maximizeButton() const { return _maximize; }
    DesktopCaptionButton *closeButton() const { return _close; }

private:
    void sync();

    DesktopWindowController &_controller;
    const Translator &_translator;
    DesktopCaptionButton *_minimize;
    DesktopCaptionButton *_maximize;
    DesktopCaptionButton *_close;
};
