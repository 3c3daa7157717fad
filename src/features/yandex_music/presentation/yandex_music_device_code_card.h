#pragma once

#include "features/yandex_music/domain/yandex_music_records.h"

#include <QWidget>

#include <functional>

class LumoraButton;
struct MusicViewContext;

// The running sign-in: the code to type at Yandex, how long it stays valid,
// and copy, open and cancel (always enabled).
class YandexMusicDeviceCodeCard final : public QWidget {
    Q_OBJECT

public:
    static inline const QColor accent{0xFF, 0xCC, 0x00};

    YandexMusicDeviceCodeCard(const MusicViewContext &context, const YandexMusicDeviceCode &code,
                              std::function<void()> onCopy, std::function<void()> onOpen,
                              std::function<void()> onCancel, QWidget *parent = nullptr);

    // The code's lifetime in whole minutes, rounded up, within 1..999.
    static int validityMinutes(qint64 expiresInSeconds);

protected:
    void paintEvent(QPaintEvent *event) override;
};
