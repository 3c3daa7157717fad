#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <optional>

#include "ui/design_system/controls/lumora_popup_overlay.h"
class LumoraTween;

// The drop-down choice field, untyped: it shows the labels its owner gives and
// reports the index chosen. A 40 px field with the current choice (or the
// placeholder) and a chevron; a click opens the list of all choices 4 px
// under the field, as wide as the field, at most 256 px high, showing its
// first rows. A click on a row chooses it; a click outside (or on the field)
// closes the list without a choice. Field and list are pointer-only: no
// keyboard focus and no keys but Escape, which closes the list alone (not
// the dialog it opened in). Disabled, the field is dimmed. Screens use LumoraSelect<T>.
class LumoraSelectField : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraSelectField(LumoraThemeScope &theme, QWidget *parent = nullptr);
    ~LumoraSelectField() override;

    // The labels of the choices, the chosen one (-1: none of them) and the
    // text shown in the field (none: the placeholder).
    void setEntries(QStringList labels, int selectedIndex, std::optional<QString> valueLabel);
    const QStringList &labels() const { return _labels; }
    int selectedIndex() const { return _selected; }
    // The field's text: the value's label, else the placeholder.
    QString shownText() const;
    bool showsPlaceholder() const { return !_valueLabel.has_value(); }

    void setPlaceholder(const std::optional<QString> &placeholder);
    QString placeholder() const;

    bool isOpen() const { return _popup != nullptr; }
    void open();
    void close();
    // The open list's widget, for tests.
    QWidget *listWidget() const;
    QColor fieldFill() const;
    QColor fieldBorder() const;
    // Text and chevron: textPrimary (a value) or textMuted (the placeholder)
    // and a textMuted chevron, both at the disabled opacity while disabled.
    QColor textColor() const;
    QColor chevronColor() const;
    qreal chevronTurn() const;

    QSize sizeHint() const override;
    // A combo box with the shown text as its value, named by the row label
    // beside it; expanded while its list is open.
    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    void chosen(int index);

protected:
    // Called with a chosen row; the typed select reports it to its owner.
    virtual void choose(int index);
    // A row was chosen in the open list: report it and close the list.
    void pick(int index);

    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    class List;
    QColor dimmedWhileDisabled(const QColor &color) const;
    void announceExpanded();

    QStringList _labels;
    int _selected = -1;
    std::optional<QString> _valueLabel;
    std::optional<QString> _placeholder;
    QPointer<LumoraPopupOverlay> _popup;
    QPointer<List> _list;
    LumoraTween *_hover;
    LumoraTween *_open;
    LumoraTween *_enabled;
};

// The typed select: items of T (compared with ==), the current value or none,
// the label of an item, and the owner's callback for a choice. Without a
// callback the select is disabled. The select never changes its value itself;
// the owner sets the new value.
template <std::equality_comparable T>
class LumoraSelect final : public LumoraSelectField {
public:
    using LabelOf = std::function<QString(const T &)>;
    using OnChanged = std::function<void(const T &)>;

    LumoraSelect(LumoraThemeScope &theme, LabelOf labelOf, QWidget *parent = nullptr)
        : LumoraSelectField(theme, parent), _labelOf(std::move(labelOf))
    {
        setEnabled(false);
    }

    void setItems(QList<T> items)
    {
        _items = std::move(items);
        refresh();
    }
    void setValue(std::optional<T> value)
    {
        _value = std::move(value);
        refresh();
    }
    void setOnChanged(OnChanged onChanged)
    {
        _onChanged = std::move(onChanged);
        setEnabled(static_cast<bool>(_onChanged));
    }
    const QList<T> &items() const { return _items; }
    const std::optional<T> &value() const { return _value; }

protected:
    void choose(int index) override
    {
        if (_onChanged && index >= 0 && index < _items.size())
            _onChanged(_items[index]);
    }

private:
    void refresh()
    {
        QStringList labels;
        int selected = -1;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            labels.append(_labelOf(_items[i]));
            if (selected < 0 && _value && *_value == _items[i])
                selected = static_cast<int>(i);
        }
        setEntries(labels, selected, _value ? std::optional<QString>(_labelOf(*_value)) : std::nullopt);
    }

    LabelOf _labelOf;
    OnChanged _onChanged;
    QList<T> _items;
    std::optional<T> _value;
};
