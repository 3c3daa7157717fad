#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class Clock;
class LumoraIconButton;
class LumoraThemeScope;
class MusicRequestCoordinator;
class QPlainTextEdit;
class ScheduledTimer;

// The live VK playback trace on the VK Music panel: the coordinator's trace
// lines about VK, pause and resume, refreshed every 350 ms.
class VkMusicDebugConsole final : public QWidget {
    Q_OBJECT

public:
    VkMusicDebugConsole(LumoraThemeScope &theme, std::function<QString(const QString &)> translate, Clock &clock,
                        MusicRequestCoordinator *coordinator, QWidget *parent = nullptr);
    ~VkMusicDebugConsole() override;

    // The lines kept: those that, lower-cased, mention "vk", "player apply
    // pause", "player apply resume" or "dazuzoror"; `emptyText` without any.
    static QString consoleText(const QStringList &trace, const QString &emptyText);

    void setCoordinator(MusicRequestCoordinator *coordinator);
    void refresh(bool force = false);
    QString shownText() const { return _shown; }
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);

private:
    std::function<QString(const QString &)> _translate;
    QPointer<MusicRequestCoordinator> _coordinator;
    std::unique_ptr<ScheduledTimer> _timer;
    QPlainTextEdit *_text = nullptr;
    QWidget *_box = nullptr;
    LumoraIconButton *_toggle = nullptr;
    QString _shown;
    bool _expanded = true;
};
