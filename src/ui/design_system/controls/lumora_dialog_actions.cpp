/*
 * Lays out dialog buttons in one row, with an optional leading widget at the left and the others
 * right-aligned in a wrapping flow.
 */
#include "ui/design_system/controls/lumora_dialog_actions.h"

#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QHBoxLayout>

LumoraDialogActions::LumoraDialogActions(QList<QWidget *> actions, QWidget *leading, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Given {cancel, confirm}, cancel becomes the leading one. A single action stays on the
    // trailing side.
    if (!leading && actions.size() >= 2)
        leading = actions.takeFirst();
    _leading = leading;
    _trailing = actions;
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
        if (!actions.isEmpty())
            row->addSpacing(16);
    }
    if (actions.isEmpty()) {
        // The stretch takes the free width, keeping a lone leading widget at the left.
        row->addStretch(1);
        return;
    }
    auto *wrap = new QWidget(this);
    auto *flow = new LumoraWrapLayout(Qt::AlignRight, 8, 8, wrap);
    for (QWidget *action : actions) {
        action->setParent(wrap);
        flow->addWidget(action);
    }
    wrap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(wrap, 1);
}

#include "moc_lumora_dialog_actions.cpp"
