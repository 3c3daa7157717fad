/*
 * Edits the text, image and sound of one alert rule and reports each edit as a whole new rule. The
 * card never writes an edit into its own _rule: it hands a changed copy to onRuleChanged and waits
 * for the owner to return the accepted rule through setRule. The next edit starts from that stored
 * rule, so the owner has to call setRule after accepting a change, or a later edit would carry the
 * older values of the other fields.
 */
#include "features/widgets/presentation/editors/alert_content_settings_card.h"

#include "features/widgets/presentation/editors/alert_editor_services.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QVBoxLayout>

AlertContentSettingsCard::AlertContentSettingsCard(const AlertEditorServices &services, const AlertRuleSettings &rule,
                                                   AlertMediaSettingRow::PickMedia onPickMedia,
                                                   AlertMediaSettingRow::AssetName assetNameFor,
                                                   std::function<void(const AlertRuleSettings &)> onRuleChanged,
                                                   QWidget *parent)
    : QWidget(parent), _rule(rule), _onRuleChanged(std::move(onRuleChanged)),
      _template(new LumoraTextField(services.theme, services.text("ui.textTemplate_4f313a"), 2))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new LumoraSectionTitle(services.theme, services.text("ui.alertContent_d51086")));
    column->addSpacing(8);
    _template->setObjectName(QStringLiteral("alert-template"));
    // Longer templates would not be stored.
    _template->input()->setMaxLength(AlertRuleSettings::maxTemplateLength);
    // The callback is invoked without a test for emptiness here and in both media rows, so the
    // caller must supply one. Only the template differs in the copy; the other settings come from
    // the last stored rule.
    connect(_template->input(), &LumoraInput::edited, this,
            [this](const QString &text) { _onRuleChanged(_rule.copyWith({.textTemplate = text})); });
    column->addWidget(_template);
    // The variable names go in as the value of the "list" argument, so translators handle only the
    // sentence around them and the names stay the same in every language.
    auto *variables = new LumoraText(
        services.theme,
        services.text("ui.variablesList",
                      {{QStringLiteral("list"),
                        QStringLiteral("{name}, {amount}, {gift}, {count}, {tier}, {message}, {platform}")}}),
        [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); }, LumoraTextColor::muted);
    wrapAlertEditorText(variables);
    variables->setObjectName(QStringLiteral("alert-template-variables"));
    column->addWidget(variables);
    column->addSpacing(4);
    // Both rows share the same picker and name lookup and differ in the media kind and the rule
    // field they change.
    _image = new AlertMediaSettingRow(services, services.text("ui.image_50e19f"), WidgetMediaKind::image,
                                      rule.imageAssetId, assetNameFor, onPickMedia,
                                      [this](std::optional<QString> id) {
                                          _onRuleChanged(_rule.copyWith({.imageAssetId = std::move(id)}));
                                      });
    _image->setObjectName(QStringLiteral("alert-image"));
    column->addWidget(_image);
    _sound = new AlertMediaSettingRow(services, services.text("ui.sound_b4e3ef"), WidgetMediaKind::audio,
                                      rule.audioAssetId, assetNameFor, onPickMedia,
                                      [this](std::optional<QString> id) {
                                          _onRuleChanged(_rule.copyWith({.audioAssetId = std::move(id)}));
                                      });
    _sound->setObjectName(QStringLiteral("alert-sound"));
    column->addWidget(_sound);
}

void AlertContentSettingsCard::setRule(const AlertRuleSettings &rule)
{
    // Stored as a whole, including fields this card does not show, because the next edit copies
    // from it. The text field is left alone, so a rule coming back while the user types does not
    // touch the text from here.
    _rule = rule;
    _image->setAsset(rule.imageAssetId);
    _sound->setAsset(rule.audioAssetId);
}

#include "moc_alert_content_settings_card.cpp"
