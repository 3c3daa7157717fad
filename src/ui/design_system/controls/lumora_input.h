#pragma once

#include "ui/design_system/theme/lumora_text_theme.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraFieldIconSlot;
class LumoraText;
class LumoraThemeScope;
class LumoraTween;
class QLineEdit;
class QPlainTextEdit;

// The framed editing box every text entry of the application is built on. With
// maxLines 1 it is a single-line editor 40 px high with optional icon slots or
// a prefix text; with more lines a multi-line editor that grows with its text
// up to maxLines lines. The frame follows the state (error, disabled,
// focused, hovered, at rest) over 180 ms; an error text shows under the box.
//
// The text lives in the input: owners read text() and set setText(); edits of
// the user are reported by edited(), Enter by submitted().
class LumoraInput final : public QWidget {
    Q_OBJECT
public:
    using StyleOf = std::function<LumoraTextStyle(const LumoraTextTheme &)>;
    // Turns an edited text into the text to keep (drops what is not allowed).
    // It is given the text on each side of the caret apart, so it works
    // character by character.
    using InputFilter = std::function<QString(const QString &)>;

    explicit LumoraInput(LumoraThemeScope &theme, int maxLines = 1, QWidget *parent = nullptr);
    ~LumoraInput() override;

    QString text() const;
    // Sets the text without reporting an edit; the caret goes to the end.
    void setText(const QString &text);

    int maxLines() const { return _maxLines; }
    bool isMultiLine() const { return _maxLines != 1; }

    void setPlaceholder(const QString &placeholder);
    QString placeholder() const { return _placeholder; }
    // The widget whose text names the entry to assistive technology (the
    // field's label). The editor is named by the input's own accessible
    // name, else that label, else the placeholder; each is read again when
    // it is set and whenever the input is shown.
    void setLabelledBy(QWidget *label);
    void setObscureText(bool obscure);
    void setLeadingIcon(const QString &asset);
    void setPrefixText(const QString &prefix);
    void setPrefixStyle(StyleOf style, std::function<QColor()> color = {});
    // The trailing icon slot; tappable with setTrailingIconTappable.
    void setTrailingIcon(const QString &asset);
    // A tappable icon is a button to assistive technology, named `name`.
    void setTrailingIconTappable(bool tappable, const QString &name = {});
    void setMaxLength(std::optional<int> maxLength);
    void setAutofocus(bool autofocus);
    void setInputFilter(InputFilter filter);
    void setTextAlignment(Qt::Alignment alignment);
    void setTextStyle(StyleOf style, std::function<QColor()> color = {});
    void setPlaceholderStyle(StyleOf style, std::function<QColor()> color = {});
    void setCursorColor(std::function<QColor()> color);
    // Families to draw the text in instead of the theme's (a monospace entry).
    void setFontFamilies(const QStringList &families);
    void setHorizontalPadding(qreal padding);
    // Draw the fill and border (default) or the bare editor.
    void setFramed(bool framed);
    // An error shown under the box; an empty text counts as none.
    void setErrorText(const QString &errorText);
    QString errorText() const { return _errorText; }
    bool showsError() const { return !_errorText.isEmpty(); }

    bool isFocused() const;
    bool isHovered() const { return _hovered; }
    // The editor that holds the text (a QLineEdit or a QPlainTextEdit).
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return _line; }
    LumoraFieldIconSlot *leadingSlot() const { return _leadingSlot; }
    LumoraFieldIconSlot *trailingSlot() const { return _trailingSlot; }

    // The frame's colours as drawn now.
    QColor frameBorder() const;
    QColor frameFill() const;
    // The box (without the error line).
    QRect boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // Every change of the text by the user.
    void edited(const QString &text);
    void submitted(const QString &text);
    void trailingIconTapped();
    void focusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void restyle();
    void relayout();
    void applyFilter();
    int boxHeight() const;
    int boxHeight(int width) const;
    // Lines the text wraps into at a width of the input (multi-line), unclamped.
    int textLineCount(int width) const;
    void updateState();
    void limitLine();
    void nameEditor();

    LumoraThemeScope &_theme;
    int _maxLines;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_multi = nullptr;
    LumoraFieldIconSlot *_leadingSlot = nullptr;
    LumoraFieldIconSlot *_trailingSlot = nullptr;
    LumoraText *_prefix = nullptr;
    LumoraText *_error = nullptr;
    QString _placeholder;
    QPointer<QWidget> _labelledBy;
    QMetaObject::Connection _labelWatch;
    QString _editorName;
    QString _leadingIcon;
    QString _prefixText;
    QString _trailingIcon;
    bool _trailingTappable = false;
    QString _trailingName;
    QString _errorText;
    std::optional<int> _maxLength;
    // The editor's text as of its last change: what an edit started from.
    QString _lastText;
    bool _autofocus = false;
    bool _autofocusDone = false;
    bool _framed = true;
    bool _hovered = false;
    bool _settingText = false;
    qreal _horizontalPadding = 12;
    Qt::Alignment _alignment = Qt::AlignLeft;
    InputFilter _filter;
    StyleOf _style;
    std::function<QColor()> _textColor;
    StyleOf _placeholderStyle;
    std::function<QColor()> _placeholderColor;
    StyleOf _prefixStyle;
    std::function<QColor()> _prefixColor;
    std::function<QColor()> _cursorColor;
    QStringList _fontFamilies;
    LumoraTween *_hover = nullptr;
    LumoraTween *_focus = nullptr;
    LumoraTween *_enabled = nullptr;
    LumoraTween *_errorTween = nullptr;
};
