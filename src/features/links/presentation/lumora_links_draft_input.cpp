/*
 * Wraps a labelled text field and ties it to one string owned elsewhere, with an optional note and
 * character counter in a row under the box. User edits leave through the callback given at
 * construction, and outside values come back through setValue(). Both paths end in
 * updateCounter(), so the count follows the text whichever side changed it.
 */
#include "features/links/presentation/lumora_links_draft_input.h"

#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

LumoraLinksDraftInput::LumoraLinksDraftInput(LumoraThemeScope &theme, const QString &label, const QString &value,
                                             std::function<void(const QString &)> onChanged, Options options,
                                             QWidget *parent)
    : QWidget(parent), _field(new LumoraTextField(theme, label, options.lines)), _length(options.length),
      _translator(options.translator)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_field);
    LumoraInput *editor = _field->input();
    if (!options.hint.isEmpty())
        editor->setPlaceholder(options.hint);
    if (!options.prefix.isEmpty())
        editor->setPrefixText(options.prefix);
    // An unset length is passed on as it is, for a field without a limit.
    editor->setMaxLength(options.length);
    editor->setText(value);
    editor->setAccessibleName(label);

    auto *below = new QHBoxLayout;
    below->setContentsMargins(2, 0, 2, 0);
    below->setSpacing(12);
    const auto small = [](const LumoraTextTheme &t) { return t.bodySmall; };
    _note = new LumoraText(theme, QString(), small, LumoraTextColor::muted, this);
    _note->setWrap(true);
    _note->hide();
    below->addWidget(_note, 1, Qt::AlignTop);
    below->addStretch(0);
    // The test is for a length being present, not for its value. updateCounter() relies on this
    // condition when it dereferences the length and the translator.
    if (options.counter && options.length && options.translator) {
        _counter = new LumoraText(theme, QString(), small, LumoraTextColor::muted, this);
        below->addWidget(_counter, 0, Qt::AlignTop | Qt::AlignRight);
    }
    layout->addLayout(below);
    // The edit handler is not connected yet, so the first count is written here.
    updateCounter();
    // The callback must be callable, as it is invoked without a check. It runs before the count,
    // so if it puts a different text into the field, the counter shows the final one.
    connect(editor, &LumoraInput::edited, this, [this, onChanged = std::move(onChanged)](const QString &text) {
        onChanged(text);
        updateCounter();
    });
}

LumoraInput *LumoraLinksDraftInput::input() const { return _field->input(); }

QString LumoraLinksDraftInput::text() const { return _field->input()->text(); }

void LumoraLinksDraftInput::setValue(const QString &value)
{
    if (_field->input()->text() != value)
        _field->input()->setText(value);
    updateCounter();
}

void LumoraLinksDraftInput::setNote(const QString &note)
{
    _note->setText(note);
    _note->setVisible(!note.isEmpty());
}

// isHidden() reflects the explicit hide, so a set note can be read even before the window is
// shown.
QString LumoraLinksDraftInput::note() const { return _note->isHidden() ? QString() : _note->text(); }

QString LumoraLinksDraftInput::counterText() const { return _counter ? _counter->text() : QString(); }

void LumoraLinksDraftInput::updateCounter()
{
    if (!_counter)
        return;
    // QString::size() counts UTF-16 units, so one emoji outside the basic plane counts as 2.
    const qsizetype count = _field->input()->text().size();
    _counter->setText(_translator->text(QStringLiteral("lumora_links.characterCount"),
                                        {{QStringLiteral("count"), QString::number(count)},
                                         {QStringLiteral("limit"), QString::number(*_length)}}));
    // At the limit the field takes no more: the counter says so in the warning colour.
    const bool full = count >= *_length;
    // With a limit of 80, 79 units stay muted and 80 turn to the warning colour.
    _counter->setColor(full ? LumoraText::Color([](const LumoraTheme &t) { return t.palette().warning; })
                            : LumoraText::Color(LumoraTextColor::muted));
}

#include "moc_lumora_links_draft_input.cpp"
