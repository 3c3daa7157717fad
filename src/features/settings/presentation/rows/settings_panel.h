#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LumoraThemeScope;

// A titled card of the settings screen: a section title with an optional
// description and trailing element, 24 px of space, then the body, inside a
// workspace panel with 24 px of inner margin. An emphasised panel is tinted
// and bordered with the accent colour.
class SettingsPanel final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString title = {};
        std::optional<QString> description = std::nullopt;
        QWidget *trailing = nullptr;
        QWidget *body = nullptr;
        bool emphasized = false;
    };

    static constexpr int padding = 24;

    SettingsPanel(LumoraThemeScope &theme, Options options, QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    bool isEmphasized() const { return _emphasized; }
    QWidget *body() const { return _body; }
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _title;
    bool _emphasized;
    QWidget *_body;
};
