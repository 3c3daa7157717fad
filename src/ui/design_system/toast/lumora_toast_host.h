#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class LumoraThemeScope;
class LumoraToastCard;
class LumoraToastController;

// Draws the toast queue over a top-level window: a right-aligned column of at
// most 360 px, 16 px from the window's right and bottom edges, oldest toast
// at the top, 8 px between cards; while a dialog is open over the window the
// column is lifted above its footer, so no toast covers the dialog's own
// buttons (Close among them). The host is a child of the window that
// keeps itself above every other child (screens, the in-window modal layer)
// and lets clicks outside its cards through. A second, click-through layer
// under it draws the card shadows.
class LumoraToastHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int edgeMargin = 16;
    static constexpr int cardGap = 8;
    static constexpr int columnWidth = 360;

    LumoraToastHost(LumoraToastController &controller, LumoraThemeScope &theme, QWidget *window);
    ~LumoraToastHost() override;

    // The accessible label of every close button (already translated).
    void setDismissLabel(const QString &label);
    // The card of a shown toast, or null.
    LumoraToastCard *card(const QString &id) const;
    QList<LumoraToastCard *> cards() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ShadowLayer;

    void sync();
    void place();
    // The lowest bottom edge the column may have so that, `height` tall and
    // spanning [left, right], it covers no open dialog's footer.
    int bottomClearOfDialogs(int bottom, int left, int right, int height) const;
    void watch(QObject *child);
    void scheduleRaise();
    void raiseAboveSiblings();

    LumoraToastController &_controller;
    LumoraThemeScope &_theme;
    QPointer<QWidget> _window;
    QPointer<ShadowLayer> _shadows;
    QString _dismissLabel = QStringLiteral("Dismiss notification");
    QHash<QString, LumoraToastCard *> _cards;
    bool _raisePending = false;
    bool _placing = false;
};
