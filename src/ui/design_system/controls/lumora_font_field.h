#pragma once


#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class LumoraFieldBox;
class LumoraFontCatalog;
class LumoraThemeScope;

// The form row of a font choice: the caption beside a box that shows the
// first family of the current CSS font-family list in that family. A tap
// opens the font picker; a chosen family (trimmed, not empty) replaces the
// whole list and is reported by changed().
class LumoraFontField final : public QWidget {
    Q_OBJECT
public:
    LumoraFontField(LumoraThemeScope &theme, LumoraFontCatalog &catalog, const QString &label,
                    const std::optional<QString> &description = {}, const QStringList &themeFontFamilies = {},
                    QWidget *parent = nullptr);

    void setValue(const QString &value);
    const QString &value() const { return _value; }
    QWidget *box() const;

    // Opens the picker and reports its choice (what a tap on the box does).
    QCoro::Task<> pick();

signals:
    void changed(const QString &family);

private:
    LumoraThemeScope &_theme;
    LumoraFontCatalog &_catalog;
    QStringList _themeFamilies;
    QString _value;
    LumoraFieldBox *_box;
};
