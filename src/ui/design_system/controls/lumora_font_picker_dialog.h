#pragma once


#include <QCoroTask>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraFontCatalog;
class LumoraInput;
class LumoraSpinner;
class LumoraText;
class LumoraThemeScope;
class QListView;
class QStackedLayout;
class QStringListModel;

// The font picker's search box: a framed input with a search icon and, while
// it holds text, a close icon that empties it.
class LumoraFontSearchField final : public QWidget {
    Q_OBJECT
public:
    LumoraFontSearchField(LumoraThemeScope &theme, const QString &placeholder, QWidget *parent = nullptr);
    LumoraInput *input() const { return _input; }
    QString text() const;
    void focusSearch();

signals:
    void changed(const QString &text);

private:
    LumoraInput *_input;
};

// Draws one family of the picker: its name, and "Lumora Desk" in that family;
// the selected family on the accent with a check mark.
class LumoraFontOptionTile final : public QStyledItemDelegate {
public:
    LumoraFontOptionTile(LumoraThemeScope &theme, std::function<bool(const QString &)> isSelected,
                         QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static constexpr const char *sample = "Lumora Desk";

private:
    LumoraThemeScope &_theme;
    std::function<bool(const QString &)> _isSelected;
};

// A searchable list of the installed font families plus the families the
// widget's theme offers and the current one, each with a live sample. A
// click selects a family, a double click or "Use font" closes with it.
class LumoraFontPickerDialog final : public QWidget {
    Q_OBJECT
public:
    // Opens the picker; the route closes with the chosen family (a text) or none.
    static LumoraDialogRoute *open(QWidget *context, LumoraThemeScope &theme, LumoraFontCatalog &catalog,
                                   const QStringList &themeFontFamilies, const QString &currentFamily);
    // The chosen family, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, LumoraThemeScope &theme,
                                                    LumoraFontCatalog &catalog, QStringList themeFontFamilies,
                                                    QString currentFamily);

    // The families of the catalog, the theme and the current one, without
    // exact repeats, sorted by lower-case form.
    static QStringList mergeFamilies(const QStringList &catalog, const QStringList &themeFontFamilies,
                                     const QString &currentFamily);

    bool isLoading() const { return _loading; }
    const std::optional<QString> &selected() const { return _selected; }
    QStringList visibleFamilies() const;
    QString statusText() const;
    LumoraFontSearchField *searchField() const { return _search; }
    QListView *listView() const { return _list; }
    LumoraButton *useButton() const { return _use; }
    void select(const QString &family);

private:
    LumoraFontPickerDialog(LumoraThemeScope &theme, const QStringList &themeFontFamilies, const QString &currentFamily);
    QCoro::Task<> load(LumoraFontCatalog &catalog);
    void refresh();

    LumoraThemeScope &_theme;
    QStringList _themeFamilies;
    QString _currentFamily;
    std::optional<QString> _selected;
    QStringList _families;
    bool _loading = true;
    LumoraDialogRoute *_route = nullptr;
    LumoraFontSearchField *_search;
    QStackedLayout *_stack;
    LumoraSpinner *_spinner;
    LumoraText *_empty;
    QListView *_list;
    QStringListModel *_model;
    LumoraText *_status;
    LumoraButton *_use = nullptr;
};
