#pragma once

#include "app/windowing/compact_overlay_snapshot.h"
#include "app/windowing/compact_overlay_view_context.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;
class ScheduledTimer;

// A block of the overlay: an optional small letter-spaced title, 8 px, then
// the body. A card that fills takes all the height it is given, else only
// what its body needs.
class CompactOverlaySectionCard final : public QWidget {
    Q_OBJECT

public:
    CompactOverlaySectionCard(const CompactOverlayViewContext &context, const QString &title, QWidget *body,
                              bool fillsRemainingHeight, bool showsTitle, QWidget *parent = nullptr);

    void setFontScale(double fontScale);
    const QString &title() const { return _title; }
    void setTitle(const QString &title);
    QWidget *body() const { return _body; }
    bool showsTitle() const { return _showsTitle; }
    bool fillsRemainingHeight() const { return _fills; }
    // The height above the body.
    int titleHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    const CompactOverlayViewContext &_context;
    QString _title;
    QWidget *_body;
    bool _fills;
    bool _showsTitle;
    double _fontScale = 1;
};

// One chat line: an eye-off mark for a hidden message, the viewer's name
// and ": " in bold in the platform colour, then the text on one line (its
// breaks become spaces; italic and muted for a covered spoiler); at most four
// lines, cut with an ellipsis. Every part is measured in the font it is drawn
// in, and a name wider than half the line is cut with an ellipsis, so the
// message always keeps room beside it. Assistive technology reads it as a
// label of the viewer's name, ": " and the whole text.
class CompactOverlayChatRow final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    static constexpr int maximumLines = 4;
    // The most of a line's width the name and its ": " take.
    static constexpr qreal nameShare = 0.5;

    CompactOverlayChatRow(const CompactOverlayViewContext &context, CompactOverlayMessageEntry entry, double fontScale,
                          QWidget *parent = nullptr);

    const CompactOverlayMessageEntry &entry() const { return _entry; }
    // The lines drawn at this width, the last one cut when the text is longer.
    QStringList drawnLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A drawn line and how many of its characters belong to the name part.
    struct Line {
        QString text;
        qsizetype nameCharacters = 0;
    };
    int textLeft() const;
    QFont bodyFont() const;
    QFont nameFont() const;
    QFont messageFont() const;
    QList<Line> layOut(int width) const;

    const CompactOverlayViewContext &_context;
    CompactOverlayMessageEntry _entry;
    double _fontScale;
};

// One event line: a pill in the platform colour, the title (two lines at
// most) and the viewer's name below it in the platform colour. Assistive
// technology reads it as a label of the title and the name, as drawn.
class CompactOverlayEventRow final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    CompactOverlayEventRow(const CompactOverlayViewContext &context, CompactOverlayEventEntry entry, double fontScale,
                           QWidget *parent = nullptr);

    const CompactOverlayEventEntry &entry() const { return _entry; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    LumoraAccessibleFacts accessibleFacts() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const CompactOverlayViewContext &_context;
    CompactOverlayEventEntry _entry;
    double _fontScale;
};

// The chat messages, oldest at the top, in a list that follows the newest
// message while the streamer is within 72 px of its end. Kept across
// snapshots, so a scrolled-up list stays where it is.
class CompactOverlayChatSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int followDistance = 72;
    static constexpr std::chrono::milliseconds scrollDuration{180};

    explicit CompactOverlayChatSection(const CompactOverlayViewContext &context, QWidget *parent = nullptr);
    ~CompactOverlayChatSection() override;

    void setSnapshot(const CompactOverlaySnapshot &snapshot);
    CompactOverlaySectionCard *card() const { return _card; }
    QScrollArea *list() const { return _scroll; }
    QList<CompactOverlayChatRow *> rows() const;
    // How far the list is from its end, in pixels.
    int distanceFromEnd() const;

    // Whether the list keeps its newest line in view.
    bool isFollowingEnd() const { return _followingEnd; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollToEndAfterFrame(bool animated);

    const CompactOverlayViewContext &_context;
    CompactOverlaySectionCard *_card;
    QScrollArea *_scroll;
    QWidget *_content;
    QVBoxLayout *_column;
    QObject *_fitter = nullptr; // sizes the list to its rows
    QList<CompactOverlayMessageEntry> _messages;
    double _fontScale = 1;
    bool _firstBuild = true;
    bool _followingEnd = true;
    bool _animating = false;
    std::unique_ptr<ScheduledTimer> _scrollTimer;
};

// The newest events under the title "RECENT EVENTS", oldest at the top.
class CompactOverlayEventsSection final : public QWidget {
    Q_OBJECT

public:
    explicit CompactOverlayEventsSection(const CompactOverlayViewContext &context, QWidget *parent = nullptr);

    void setSnapshot(const CompactOverlaySnapshot &snapshot);
    // Takes the title in the current language.
    void retranslate();
    // The height the section needs at this width, title included.
    int preferredHeight(int width) const;
    CompactOverlaySectionCard *card() const { return _card; }
    QList<CompactOverlayEventRow *> rows() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const CompactOverlayViewContext &_context;
    CompactOverlaySectionCard *_card;
    QScrollArea *_scroll;
    QWidget *_content;
    QVBoxLayout *_column;
    QObject *_fitter = nullptr; // sizes the list to its rows
    double _fontScale = 1;
};
