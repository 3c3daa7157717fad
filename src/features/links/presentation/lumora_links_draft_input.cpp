#include "features/links/presentation/lumora_links_draft_input.h"

#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QVBoxLayout>

LumoraLinksDraftInput::LumoraLinksDraftInput(LumoraThemeScope &theme, const QString &label, const QString &value,
                                             std::function<void(const QString &)> onChanged, Options options,
                                             QWidget *parent)
    : QWidget(parent), _field(new LumoraTextField(theme, label, options.lines))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_field);
    LumoraInput *editor = _field->input();
    if (!options.hint.isEmpty())
        editor->setPlaceholder(options.hint);
    if (!options.prefix.isEmpty())
        editor->setPrefixText(options.prefix);
    editor->setMaxLength(options.length);
    editor->setText(value);
    editor->setAccessibleName(label);
    connect(editor, &LumoraInput::edited, this,
            [onChanged = std::move(onChanged)](const QString &text) { onChanged(text); });
}

LumoraInput *LumoraLinksDraftInput::input() const { return _field->input(); }

QString LumoraLinksDraftInput::text() const { return _field->input()->text(); }

void LumoraLinksDraftInput::setValue(const QString &value)
{
    if (_field->input()->text() != value)
        _field->input()->setText(value);
}

#include "moc_lumora_links_draft_input.cpp"
