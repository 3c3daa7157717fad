/*
 * Shows a filtered copy of the coordinator's debug trace and keeps it current by polling. The
 * timer, the clear button and setCoordinator() all go through refresh(), which filters the trace
 * with consoleText() and remembers the result in _shown; that string serves both to detect changes
 * and as the text to copy. The trace itself stays with the coordinator, which is held by a
 * QPointer and may be absent.
 */
#include "features/music_links/presentation/vk_music_debug_console.h"

#include "core/common/clock.h"
#include "features/music/application/music_request_coordinator.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_section_title.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

VkMusicDebugConsole::VkMusicDebugConsole(LumoraThemeScope &theme, std::function<QString(const QString &)> translate,
                                         Clock &clock, MusicRequestCoordinator *coordinator, QWidget *parent)
    : QWidget(parent), _translate(std::move(translate)), _coordinator(coordinator)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new LumoraSectionTitle(theme, _translate(QStringLiteral("ui.vkPlaybackDebug_7cec84")),
                                             _translate(QStringLiteral("ui.liveExactTrackPauseResumeDiagnosticsCopy_24aa30"))),
                      1);
    auto *copy = new LumoraButton(theme, _translate(QStringLiteral("ui.copyLog_bd8e29")), LumoraButtonVariant::secondary,
                                  LumoraButtonSize::small);
    copy->setLeadingIcon(QStringLiteral("assets/svg/copy.svg"));
    auto *clear = new LumoraButton(theme, _translate(QStringLiteral("ui.clear_719ea3")), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::small);
    clear->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
    _toggle = new LumoraIconButton(theme, QStringLiteral("assets/svg/chevron.svg"),
                                   _translate(QStringLiteral("ui.collapseDebugLog_350418")));
    _toggle->setVariant(LumoraButtonVariant::ghost);
    header->addWidget(copy);
    header->addWidget(clear);
    header->addWidget(_toggle);
    // The three buttons were made without a parent; adding the header to this widget's layout
    // gives them one.
    column->addLayout(header);
    // The log has a box of its own so that collapsing hides it while the header with its buttons
    // stays.
    _box = new QWidget(this);
    _box->setFixedHeight(230);
    auto *boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _text = new QPlainTextEdit(_box);
    _text->setReadOnly(true);
    // Must follow setReadOnly(), which replaces the interaction flags; the keyboard flag lets the
    // text be selected without a mouse.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    boxLayout->addWidget(_text);
    column->addWidget(_box);
    connect(copy, &LumoraButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(_shown); });
    // The coordinator's trace has to be cleared, not just the text box, or the next refresh would
    // bring the lines back.
    connect(clear, &LumoraButton::clicked, this, [this] {
        if (_coordinator)
            _coordinator->clearDebugTrace();
        refresh(true);
    });
    connect(_toggle, &LumoraIconButton::clicked, this, [this] { setExpanded(!_expanded); });
    // _expanded is already true, but this call is what sets the first tooltip and the chevron's
    // rotation.
    setExpanded(true);
    refresh(true);
    // Started last, since each tick uses the widgets made above.
    _timer = clock.periodic(std::chrono::milliseconds(350), [this] { refresh(); });
}

// The timer stops before any member goes. _shown is declared after _timer and would otherwise be
// destroyed while ticks were still possible.
VkMusicDebugConsole::~VkMusicDebugConsole() { _timer.reset(); }

QString VkMusicDebugConsole::consoleText(const QStringList &trace, const QString &emptyText)
{
    QStringList kept;
    for (const QString &line : trace) {
        const QString lower = line.toLower();
        // Matching ignores case, but the kept lines retain their original spelling and order. From
        // "VK start", "Player apply pause" and "Queue ready" the first two remain, joined by a
        // newline.
        if (lower.contains(QStringLiteral("vk")) || lower.contains(QStringLiteral("player apply pause"))
            || lower.contains(QStringLiteral("player apply resume")) || lower.contains(QStringLiteral("dazuzoror")))
            kept.append(line);
    }
    return kept.isEmpty() ? emptyText : kept.join(QLatin1Char('\n'));
}

void VkMusicDebugConsole::setCoordinator(MusicRequestCoordinator *coordinator)
{
    _coordinator = coordinator;
    refresh(true);
}

void VkMusicDebugConsole::refresh(bool force)
{
    // With no coordinator, or one since deleted, the trace counts as empty and the placeholder
    // text appears.
    const QString text = consoleText(_coordinator ? _coordinator->debugTrace() : QStringList(),
                                     _translate(QStringLiteral("ui.vkPlaybackLogIsEmptyStartA_7040fd")));
    // setPlainText() discards the selection and scroll position, so without this test a reader
    // would lose both at every tick even though nothing had changed.
    if (!force && text == _shown)
        return;
    _shown = text;
    _text->setPlainText(text);
    // Queued so that maximum() is read on a later pass of the event loop, after the new text is
    // in. With this as context, the call is dropped if the console is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { _text->verticalScrollBar()->setValue(_text->verticalScrollBar()->maximum()); },
        Qt::QueuedConnection);
}

// Only the view changes: the timer keeps refreshing while collapsed, so the log is current when it
// is opened again.
void VkMusicDebugConsole::setExpanded(bool expanded)
{
    _expanded = expanded;
    _box->setVisible(expanded);
    _toggle->setTooltip(_translate(expanded ? QStringLiteral("ui.collapseDebugLog_350418")
                                            : QStringLiteral("ui.expandDebugLog_e59ddf")));
    _toggle->setIconRotation(expanded ? 180 : 0);
}

#include "moc_vk_music_debug_console.cpp"
