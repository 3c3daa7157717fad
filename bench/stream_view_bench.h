#pragma once

// What the stream workspace's views are built on in a benchmark: a virtual
// clock, the dark theme, the English texts, the image loader, the toasts and
// the fake workspace facade, in a folder of their own.

#include "features/stream/presentation/stream_view_context.h"
#include "support/fake_stream_workspace_facade.h"
#include "support/virtual_clock.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"
#include "ui/localization/translator.h"

#include <QHash>
#include <QTemporaryDir>

class EnglishBenchTexts final : public Translator {
public:
    EnglishBenchTexts() : _texts(LumoraLocalization::loadAsset(QStringLiteral("en"))) {}
    QString text(const QString &key) const override { return _texts.value(key, key); }
    using Translator::text;

private:
    QHash<QString, QString> _texts;
};

struct StreamViewBench {
    QTemporaryDir directory;
    VirtualClock clock;
    LumoraThemeScope scope{clock, texts, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    EnglishBenchTexts texts;
    LumoraImageLoader images{clock};
    LumoraToastController toasts{clock};
    FakeStreamWorkspaceFacade facade;
    StreamViewContext context{facade, scope, texts, images, toasts, clock, directory.path(), {}, {}};
};
