#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class LumoraSvgIcon;
class LumoraText;
class LumoraTheme;
class LumoraThemeScope;
class QHBoxLayout;
class QStackedLayout;
class StreamSideBySide;
class QVBoxLayout;

// The frame the side panels share: a workspace panel in the raised-surface
// colour with a header (the leading element, the panel's icon, its title,
// the fixed " (TikTok)" suffix where it has one, and trailing elements), a
// divider and a body that shows either the panel's content or its empty
// state (the icon enlarged above a text).
class StreamSidePanelFrame final : public QWidget {
    Q_OBJECT
public:
    using IconColor = std::function<QColor(const LumoraTheme &)>;

    StreamSidePanelFrame(LumoraThemeScope &theme, QWidget *leading, const QString &icon, IconColor iconColor,
                         const QString &title, const QString &titleSuffix, QWidget *parent = nullptr);

    // Adds an element after the title (a count), in order.
    void addAfterTitle(QWidget *widget);
    // Adds an element at the right end of the header.
    void addTrailing(QWidget *widget);
    // The content shown when the panel has entries.
    void setContent(QWidget *content);
    // The text shown, under the enlarged icon, when there is nothing to list.
    void setEmptyText(const QString &text);
    void setEmptyIconFaded(bool faded);
    void showEmpty(bool empty);
    bool isShowingEmpty() const;
    void setTitle(const QString &title);
    // The least width the header needs to show its title, suffix and counts
    // whole: the title may wrap at its words and the suffix go under it.
    int headerWidth() const;
    const QString &title() const { return _title; }
    // The title as drawn.
    LumoraText *titleText() const { return _titleText; }
    QString emptyText() const;

private:
    LumoraThemeScope &_theme;
    QString _title;
    LumoraText *_titleText = nullptr;
    StreamSideBySide *_titleGroup = nullptr;
    QHBoxLayout *_header = nullptr;
    int _titleEnd = 0;
    QStackedLayout *_body = nullptr;
    QWidget *_empty = nullptr;
    LumoraSvgIcon *_emptyIcon = nullptr;
    LumoraText *_emptyText = nullptr;
    QWidget *_content = nullptr;
};
