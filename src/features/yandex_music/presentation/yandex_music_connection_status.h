#pragma once

#include "ui/design_system/controls/lumora_chip.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class LumoraButton;
class YandexMusicAccountStatus;
class YandexMusicConnectionController;
struct MusicViewContext;

// The Yandex Music connection as the panel shows it: the account (or a
// generic title), the phase and Plus chips, a subtitle, and the actions of
// the situation, all disabled while checking or busy.
class YandexMusicConnectionStatus final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> connect;
        std::function<void()> refresh;
        std::function<void()> reconnect;
        std::function<void()> disconnect;
    };

    YandexMusicConnectionStatus(const MusicViewContext &context, const YandexMusicConnectionController &controller,
                                bool busy, Actions actions, QWidget *parent = nullptr);

    LumoraChip *phaseChip() const { return _phaseChip; }
    const QList<LumoraButton *> &buttons() const { return _buttons; }
    // "login · region 225 · service unavailable", or the ready text.
    static QString connectedSubtitle(const MusicViewContext &context, const YandexMusicAccountStatus &status);

private:
    LumoraChip *_phaseChip;
    QList<LumoraButton *> _buttons;
};
