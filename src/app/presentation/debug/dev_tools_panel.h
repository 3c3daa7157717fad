#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class LumoraCard;
class LumoraIconButton;
class QScrollArea;
class QHBoxLayout;
struct ShellContext;

// One tab button of the developer panel: a rounded label, bold on the
// pressed fill while selected, muted on a faint fill otherwise.
class DevToolsTabButton final : public QWidget {
    Q_OBJECT

public:
    DevToolsTabButton(const ShellContext &context, const QString &label, std::function<void()> onTap,
                      QWidget *parent = nullptr);

    QString label() const { return _label; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont labelFont() const;

    const ShellContext &_context;
    QString _label;
    std::function<void()> _onTap;
    bool _selected = false;
};

// The developer panel: a card with the title and a close button, a row of
// tab buttons and the selected tab's content below, scrolling. It holds no
// state of its own but the content the overlay gives it.
class DevToolsPanel final : public QWidget {
    Q_OBJECT

public:
    DevToolsPanel(const ShellContext &context, QStringList tabLabels, std::function<void(int)> onSelectTab,
                  std::function<void()> onClose, QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    // Replaces the content (none empties the panel); the previous one is
    // deleted later.
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }
    const QList<DevToolsTabButton *> &tabButtons() const { return _tabs; }
    LumoraIconButton *closeButton() const { return _closeButton; }

private:
    const ShellContext &_context;
    LumoraCard *_card;
    LumoraIconButton *_closeButton;
    QList<DevToolsTabButton *> _tabs;
    QScrollArea *_scroll;
    QPointer<QWidget> _content;
    int _selected = 0;
};
