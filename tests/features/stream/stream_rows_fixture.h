/*
 * Builds chat rows for tests at a fixed 700 by 120 and turns button lists into comparable tooltip
 * texts.
 */
#pragma once

#include "features/stream/presentation/stream_chat_message_item.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "stream_ui_fixture.h"

#include <QList>
#include <QStringList>

// Chat rows placed in a window of the stream screen's test fixture.
class StreamRowsTest : public StreamUiTest {
protected:
    StreamChatMessageItem *message(const UnifiedEvent &event, bool inImportantPanel = false)
    {
        // The viewer is resolved here, so custom names and overrides must be in the facade before
        // this call.
        return place(new StreamChatMessageItem(context, event, facade.resolveUser(event.user()), inImportantPanel),
                     QRect(0, 0, 700, 120));
    }

    static QStringList tooltips(const QList<LumoraWorkspaceIconButton *> &buttons)
    {
        QStringList texts;
        for (LumoraWorkspaceIconButton *button : buttons)
            texts.append(button->toolTipText());
        return texts;
    }

    UnifiedEvent chat = stream_events::chat(1, QStringLiteral("hello there"));
};
