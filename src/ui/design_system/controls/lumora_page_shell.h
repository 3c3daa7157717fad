#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class LumoraPageFrame;
class LumoraPageHeader;
class LumoraThemeScope;

// A page assembled from an optional top navigation element, a header and the
// body, inside a LumoraPageFrame. Scrolling pages scroll header and body
// together and give the body its natural height; other pages give the body
// the height left under the header.
class LumoraPageShell final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString description;
        QString icon;
        std::optional<QColor> accentColor;
        QWidget *headerTrailing = nullptr; // as a rule a LumoraPageActions
        QWidget *topNavigation = nullptr;
        QWidget *body = nullptr;
        bool scrollable = false;
    };

    LumoraPageShell(LumoraThemeScope &theme, Options options, QWidget *parent = nullptr);

    LumoraPageFrame *frame() const { return _frame; }
    LumoraPageHeader *header() const { return _header; }
    QWidget *body() const { return _body; }

private:
    LumoraPageFrame *_frame;
    LumoraPageHeader *_header;
    QWidget *_body;
};
