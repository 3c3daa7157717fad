/*
 * Hands a list of action widgets to a wrapping layout that does the placing, and tells the
 * parent's layout that the height needed depends on the width given.
 */
#include "ui/design_system/controls/lumora_page_actions.h"

#include "ui/design_system/controls/lumora_wrap_layout.h"

LumoraPageActions::LumoraPageActions(const QList<QWidget *> &actions, QWidget *parent) : QWidget(parent)
{
    auto *flow = new LumoraWrapLayout(Qt::AlignRight, 8, 8, this);
    for (QWidget *action : actions) {
        action->setParent(this);
        flow->addWidget(action);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize LumoraPageActions::sizeHint() const
{
    return layout()->sizeHint();
}

#include "moc_lumora_page_actions.cpp"
