#pragma once

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraThemeScope;

// What a dialog shows: the header (icon tile or leading element, title,
// subtitle, trailing element, close button), the body and the footer.
struct LumoraDialogOptions {
    QString title;
    std::optional<QString> subtitle;
    QString icon;                     // asset path; empty: no tile
    QWidget *leading = nullptr;       // replaces the icon tile
    std::optional<QColor> accentColor; // the tile's colour; default the accent
    QWidget *trailing = nullptr;
    QWidget *content = nullptr;
    QWidget *actions = nullptr; // as a rule a LumoraDialogActions
    qreal maxWidth = 440;
    std::optional<qreal> maxHeight;
    QMarginsF contentPadding{16, 16, 16, 16};
    bool expandContent = false;        // the body takes all the height left
    bool naturalContentHeight = false; // the body never shrinks
    bool showCloseButton = false;
    // Run by the close button; without it the button closes the dialog.
    std::function<void()> onClose;
};

// The frame of every dialog: a rounded surface with the header, a divider,
// the body and, with actions, a divider and the footer. It is as wide as
// maxWidth (narrower when the space is) and as high as its content up to
// maxHeight and the space given; when it must be shorter than its content the
// body shrinks, so header and footer stay in view.
class LumoraDialogSurface final : public QWidget {
    Q_OBJECT
public:
    LumoraDialogSurface(LumoraThemeScope &theme, LumoraDialogOptions options, QWidget *parent = nullptr);

    const LumoraDialogOptions &options() const { return _options; }
    // The size the surface takes within `available`.
    QSize sizeFor(const QSize &available) const;
    QSize sizeHint() const override;

    QWidget *header() const { return _header; }
    QWidget *body() const { return _body; }
    QWidget *closeButton() const { return _closeButton; }
    // The footer with the dialog's actions; null without actions.
    QWidget *footer() const { return _footer; }
    QColor tileColor() const;

signals:
    // The close button was pressed and no onClose was given.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int heightOf(QWidget *widget, int width) const;
    int bodyNaturalHeight(int width) const;

    LumoraThemeScope &_theme;
    LumoraDialogOptions _options;
    QWidget *_header = nullptr;
    QWidget *_body = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_closeButton = nullptr;
};

// A 1 px line in the palette's border colour, horizontal or vertical.
class LumoraDividerLine final : public QWidget {
public:
    LumoraDividerLine(LumoraThemeScope &theme, Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};
