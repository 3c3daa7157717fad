#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class LumoraText;
class LumoraThemeScope;

// The header of a page: the icon (20 px, accent) beside the title (title
// large) and the description (body small, muted), and an optional trailing
// element. Below the theme's header breakpoint the trailing element moves
// under the title (12 px gap); otherwise it stands 16 px to the right. The
// choice follows the width at every layout, and the trailing element is
// placed again whenever its size changes.
class LumoraPageHeader final : public QWidget {
    Q_OBJECT
public:
    LumoraPageHeader(LumoraThemeScope &theme, const QString &title, const QString &description, const QString &icon,
                     std::optional<QColor> accentColor = {}, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    bool isStacked() const { return _stacked; }
    // Whether the header stacks at this width.
    bool stacksAt(int width) const;
    QWidget *trailing() const { return _trailing; }
    QColor iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChildren();
    int titleBlockHeight(int width) const;
    QSize trailingSize() const;
    int textLeft() const { return 20 + 8; }

    LumoraThemeScope &_theme;
    QString _icon;
    std::optional<QColor> _accent;
    LumoraText *_title;
    LumoraText *_description;
    QWidget *_trailing;
    bool _stacked = false;
};
