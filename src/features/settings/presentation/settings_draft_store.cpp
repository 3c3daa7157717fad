/*
 * Keeps unsaved texts in a hash by key, under the rule that a text equal to its stored value has
 * no entry. Binding first restores or drops the kept draft, then sends each later edit through
 * set().
 */
#include "features/settings/presentation/settings_draft_store.h"

#include "features/settings/presentation/settings_text_draft.h"
#include "ui/design_system/controls/lumora_input.h"

std::optional<QString> SettingsDraftStore::value(const QString &key) const
{
    const auto found = _drafts.constFind(key);
    if (found == _drafts.cend())
        return std::nullopt;
    return *found;
}

void SettingsDraftStore::set(const QString &key, const QString &text, const QString &stored)
{
    if (text == stored)
        _drafts.remove(key);
    else
        _drafts.insert(key, text);
}

void SettingsDraftStore::bind(LumoraInput *input, const QString &key, const QString &stored)
{
    if (const std::optional<QString> kept = value(key); kept && *kept != stored)
        input->setText(*kept);
    else
        _drafts.remove(key);
    // The connection ends with the input, but the lambda holds this store, which must outlive it.
    // The stored text is copied, so edits are compared with its value at bind time.
    QObject::connect(input, &LumoraInput::edited, input,
                     [this, key, stored](const QString &text) { set(key, text, stored); });
}

void SettingsDraftStore::bind(SettingsTextDraft *draft, const QString &key, const QString &stored)
{
    if (const std::optional<QString> kept = value(key); kept && *kept != stored)
        draft->setText(*kept);
    else
        _drafts.remove(key);
    QObject::connect(draft, &SettingsTextDraft::changed, draft,
                     [this, draft, key, stored] { set(key, draft->text(), stored); });
}
