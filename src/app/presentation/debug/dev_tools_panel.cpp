#include "app/presentation/debug/dev_tools_panel.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/shell_context.h"

#include <QBoxLayout>

namespace {

// The label column of an information row.
constexpr int devToolsInfoLabelWidth = 64;

} // namespace

DevToolsPanel::DevToolsPanel(const ShellContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), _context(context), _actions(std::move(actions))
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _card = new LumoraCard(theme);
    outer->addWidget(_card);

    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/developer.svg"), 20, theme.palette().textMuted, inside);
    connect(&theme, &LumoraThemeScope::changed, icon, [icon, &theme] { icon->setColor(theme.palette().textMuted); });
    header->addWidget(icon);
    auto *title = new LumoraText(
        theme, context.text("ui.developerTools_4fc1a4"), [](const LumoraTextTheme &t) { return t.titleMedium; },
        LumoraTextColor::primary, inside);
    header->addWidget(title, 1);
    _texts.append(title);
    _closeButton = new LumoraIconButton(theme, QStringLiteral("assets/svg/close.svg"), context.text("ui.close_bbfa77"),
                                        LumoraButtonVariant::ghost, LumoraButtonSize::small, inside);
    connect(_closeButton, &LumoraIconButton::clicked, this, [this] {
        if (_actions.close)
            _actions.close();
    });
    header->addWidget(_closeButton);
    column->addLayout(header);

    auto *heading = new LumoraText(
        theme, context.text("ui.serverEnvironment_390591"), [](const LumoraTextTheme &t) { return t.labelLarge; },
        LumoraTextColor::primary, inside);
    column->addWidget(heading);
    _texts.append(heading);

    auto *choice = new QHBoxLayout;
    choice->setSpacing(8);
    // The environments' own labels, never translated.
    _select = new LumoraSelect<AppServerEnvironment>(
        theme, [](const AppServerEnvironment &environment) { return displayLabel(environment); }, inside);
    _select->setItems({AppServerEnvironment::local, AppServerEnvironment::production});
    choice->addWidget(_select, 1);
    _switchButton = new LumoraButton(theme, context.text("ui.devToolsSwitchServer"), LumoraButtonVariant::primary,
                                     LumoraButtonSize::small, inside);
    connect(_switchButton, &LumoraButton::clicked, this, [this] {
        if (_actions.switchEnvironment)
            _actions.switchEnvironment();
    });
    choice->addWidget(_switchButton);
    column->addLayout(choice);

    _switchingNotice = new LumoraText(
        theme, context.text("ui.switchingServerAndRestoringItsSavedSession_027ceb"),
        [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, inside);
    _switchingNotice->setWrap(true);
    column->addWidget(_switchingNotice);
    _texts.append(_switchingNotice);
    _errorLine = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::danger, inside);
    _errorLine->setWrap(true);
    _errorLine->setObjectName(QStringLiteral("switchError"));
    column->addWidget(_errorLine);
    _texts.append(_errorLine);

    _activeValue = addInfoRow(inside, column, "ui.devToolsActiveEnvironment");
    _apiValue = addInfoRow(inside, column, "ui.api_d93d10");
    _authValue = addInfoRow(inside, column, "ui.auth_35d0f5");
    _userValue = addInfoRow(inside, column, "ui.user_9f8a23");
    _updateValue = addInfoRow(inside, column, "ui.updates_c76d18");
    _coreValue = addInfoRow(inside, column, "ui.devToolsCore");
    column->addStretch(1);
    _card->setContent(inside);
    setState(_state);
}

LumoraText *DevToolsPanel::addInfoRow(QWidget *inside, QVBoxLayout *column, const char *labelKey)
{
    LumoraThemeScope &theme = _context.theme;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto *label = new LumoraText(theme, _context.text(labelKey), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::muted, inside);
    label->setFixedWidth(devToolsInfoLabelWidth);
    row->addWidget(label, 0, Qt::AlignTop);
    auto *value = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::primary, inside);
    value->setWrap(true);
    row->addWidget(value, 1);
    column->addLayout(row);
    _texts.append(label);
    _texts.append(value);
    return value;
}

void DevToolsPanel::setState(const DevToolsPanelState &state)
{
    _state = state;
    _select->setValue(state.chosenEnvironment);
    if (state.canSwitch)
        _select->setOnChanged([this](const AppServerEnvironment &environment) {
            if (_actions.choose)
                _actions.choose(environment);
        });
    else
        _select->setOnChanged({});
    // Switching to the environment in force would change nothing.
    _switchButton->setEnabled(state.canSwitch && state.chosenEnvironment != state.activeEnvironment);
    _switchingNotice->setVisible(state.switching);
    _errorLine->setText(state.switchError.value_or(QString()));
    _errorLine->setVisible(state.switchError.has_value());
    _activeValue->setText(displayLabel(state.activeEnvironment));
    _apiValue->setText(state.apiBaseUrl);
    _authValue->setText(state.authStatus);
    _userValue->setText(state.user.value_or(QStringLiteral("—")));
    _updateValue->setText(state.updateStatus);
    _coreValue->setText(state.coreRunning ? _context.text("ui.devToolsCoreRunning")
                                          : _context.text("ui.desktopCoreIsNotAvailableInThis_8734a4"));
}

QStringList DevToolsPanel::shownTexts() const
{
    QStringList shown;
    for (LumoraText *text : _texts) {
        if (!text->isHidden() && !text->text().isEmpty())
            shown.append(text->text());
    }
    return shown;
}

#include "moc_dev_tools_panel.cpp"
