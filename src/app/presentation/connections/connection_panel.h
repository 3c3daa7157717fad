#pragma once

#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraCard;
class LumoraDialogRoute;
class LumoraThemeScope;
class LumoraText;
struct ShellContext;

// A small label under a card's header (a LumoraChip with these three values).
struct ConnectionPill {
    QString label;
    LumoraChipTone tone = LumoraChipTone::neutral;
    QString icon;
};

// One message strip in a card's notices area.
struct ConnectionNoticeContent {
    QString message;
    QString icon;
    LumoraChipTone tone = LumoraChipTone::neutral;
};

// The card's one main button.
struct ConnectionMainAction {
    QString label;
    QString icon;
    LumoraButtonVariant variant = LumoraButtonVariant::primary;
    bool enabled = true;
    std::function<void()> onPressed;
};

// Everything a card shows, computed by the card on each rebuild.
struct ConnectionPanelContent {
    QString title;
    QString subtitle;
    // The subtitle is the linked account's name, not a description.
    bool subtitleIsName = false;
    QString icon;
    QColor accent;
    QString statusLabel;
    LumoraChipTone statusTone = LumoraChipTone::neutral;
    ConnectionMainAction action;
    QList<ConnectionPill> pills;
    QList<ConnectionNoticeContent> notices;
    // Builds the blocks of the details dialog when it opens; empty: none.
    std::function<QList<QWidget *>()> details;
    QList<LumoraActionMenuItem> menu;
    // Replaces the panel's own details dialog when set.
    std::function<void()> detailsHandler;
    std::optional<ConnectionPill> titleChip;

    bool showsDetailsButton() const { return static_cast<bool>(details) || static_cast<bool>(detailsHandler); }
};

// A framed strip in the colour of its tone with an icon and a wrapping message.
class ConnectionNotice final : public QWidget {
    Q_OBJECT

public:
    ConnectionNotice(LumoraThemeScope &theme, ConnectionNoticeContent content, QWidget *parent = nullptr);
    const ConnectionNoticeContent &content() const { return _content; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int messageWidth(int width) const;

    LumoraThemeScope &_theme;
    ConnectionNoticeContent _content;
    class LumoraSvgIcon *_icon;
    LumoraText *_message;
};

// A titled, framed block of a details dialog.
class ConnectionSection final : public QWidget {
    Q_OBJECT

public:
    ConnectionSection(LumoraThemeScope &theme, QWidget *content, const QString &title,
                      const std::optional<QString> &subtitle, const QString &icon, QWidget *parent = nullptr);
    const QString &title() const { return _title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _title;
};

// Lets a wrapped LumoraText take the height of all its lines inside nested
// row and column layouts (a fixed vertical policy keeps it at one line there).
void letConnectionTextWrap(LumoraText *text);

LumoraChip *newConnectionPill(LumoraThemeScope &theme, const ConnectionPill &pill, QWidget *parent = nullptr);
// A dialog body that scrolls once it is taller than the dialog may be, and
// otherwise reports its content's natural height.
QWidget *newConnectionDialogScroll(LumoraThemeScope &theme, QWidget *content);
// A wrapping row of pills.
QWidget *newConnectionPillRow(LumoraThemeScope &theme, const QList<ConnectionPill> &pills,
                              QWidget *parent = nullptr);

// The frame every platform card is drawn in: header (brand tile, title,
// subtitle, status chip, actions menu), pills, notices and the action row
// with the Details button. It keeps nothing but what it was last given and
// rebuilds its inside from it; the previous inside is deleted later, so a
// button may be the one whose click caused the rebuild.
class ConnectionPanel final : public QWidget {
    Q_OBJECT

public:
    ConnectionPanel(const ShellContext &context, QWidget *parent = nullptr);

    void setContent(ConnectionPanelContent content);
    const ConnectionPanelContent &content() const { return _content; }

    // Opens the details dialog (or runs the details handler).
    void openDetails();

    // The widgets of the current inside, for tests.
    LumoraButton *mainButton() const { return _mainButton; }
    LumoraButton *detailsButton() const { return _detailsButton; }
    LumoraActionMenuButton *menuButton() const { return _menuButton; }
    LumoraChip *statusChip() const { return _statusChip; }
    QList<LumoraChip *> pillChips() const;
    QList<ConnectionNotice *> noticeWidgets() const;
    LumoraDialogRoute *detailsDialog() const { return _details; }

private:
    QWidget *buildInside();

    const ShellContext &_context;
    ConnectionPanelContent _content;
    LumoraCard *_card;
    QPointer<QWidget> _inside;
    QPointer<QWidget> _pillRow;
    QPointer<QWidget> _noticeList;
    QPointer<LumoraButton> _mainButton;
    QPointer<LumoraButton> _detailsButton;
    QPointer<LumoraActionMenuButton> _menuButton;
    QPointer<LumoraChip> _statusChip;
    QPointer<LumoraDialogRoute> _details;
};
