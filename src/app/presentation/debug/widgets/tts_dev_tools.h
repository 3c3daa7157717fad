#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DebugSelectableText;
class DesktopCoreFacade;
class LumoraButton;
class LumoraInput;
class LumoraSwitch;
class LumoraText;
class LumoraTextField;
class QGridLayout;
struct ShellContext;

template <std::equality_comparable T>
class LumoraSelect;

// The speech tab of the developer panel: synthetic chat and events sent
// into the account's core (they take the real speech road), the speech
// queue's counters and head, and a compact editor of the speech text rules
// with a live preview. Nothing is kept: the draft, the test message and the
// platform go with the tab.
class TtsDevTools final : public QWidget {
    Q_OBJECT

public:
    TtsDevTools(const ShellContext &context, DesktopCoreFacade &core, QWidget *parent = nullptr);

    StreamPlatform platform() const { return _platform; }
    void setPlatform(StreamPlatform platform);
    // The draft, or "{name}: {message}" while it is blank.
    QString effectiveTemplateDraft() const;
    void applyTemplate();
    void resetTextSettings();
    void sendDebugMessage();

    LumoraInput *messageInput() const;
    LumoraInput *templateInput() const;
    LumoraInput *sharedSourceInput() const;
    LumoraButton *applyButton() const { return _applyButton; }
    LumoraButton *skipButton() const { return _skipButton; }
    LumoraButton *clearButton() const { return _clearButton; }
    LumoraSwitch *sharedChatSwitch() const { return _sharedSwitch; }
    // The word beside the speech switch and the switch.
    LumoraText *speechState() const { return _speechState; }
    LumoraSwitch *speechSwitch() const { return _speechSwitch; }
    QWidget *sharedChatRow() const { return _sharedRow; }
    LumoraSelect<int> *letterRunLimit() const { return _letterLimit; }
    // The four preview lines: original, processed, full, consecutive.
    QStringList previewTexts() const;
    QString currentLine() const;
    QString nextLine() const;

private:
    void refresh();
    void syncTemplateDraft();
    QWidget *buildTextProcessingBox();
    QWidget *toggleRow(const char *titleKey, const char *descriptionKey, std::function<bool()> value,
                       std::function<void(bool)> set, std::function<bool()> enabled = {});
    QWidget *numberRow(const char *labelKey, int from, int to, std::function<int()> value, std::function<void(int)> set,
                       std::function<bool()> enabled, LumoraSelect<int> **select = nullptr);

    const ShellContext &_context;
    QPointer<DesktopCoreFacade> _core;
    StreamPlatform _platform = StreamPlatform::twitch;
    bool _markAsSharedChat = false;
    bool _syncingTemplate = false;
    QList<std::function<void()>> _refreshers;
    LumoraTextField *_message = nullptr;
    LumoraTextField *_template = nullptr;
    LumoraTextField *_sharedSource = nullptr;
    LumoraButton *_applyButton = nullptr;
    LumoraButton *_skipButton = nullptr;
    LumoraButton *_clearButton = nullptr;
    LumoraSwitch *_sharedSwitch = nullptr;
    LumoraText *_speechState = nullptr;
    LumoraSwitch *_speechSwitch = nullptr;
    QWidget *_sharedRow = nullptr;
    LumoraSelect<int> *_letterLimit = nullptr;
    QList<DebugSelectableText *> _previews;
    LumoraText *_current = nullptr;
    LumoraText *_next = nullptr;
};
