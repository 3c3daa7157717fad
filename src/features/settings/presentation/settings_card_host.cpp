#include "features/settings/presentation/settings_card_host.h"

#include <QApplication>
#include <QVBoxLayout>

SettingsCardHost::SettingsCardHost(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SettingsCardHost::rebuild()
{
    // A widget kept across rebuilds (a text being typed) loses the keyboard
    // focus while it moves into the new content; it gets it back below.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const bool focusInside = focused && isAncestorOf(focused);
    // Dropped before the move: a focused widget that changes parent would
    // hand the focus on through the old content's focus chain.
    if (focusInside)
        focused->clearFocus();
    QWidget *fresh = build();
    if (_content) {
        layout()->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _content = fresh;
    layout()->addWidget(fresh);
    ++_builds;
    if (focusInside && focused && isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
}

#include "moc_settings_card_host.cpp"
