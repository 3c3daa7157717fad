#include "app/presentation/connections/connection_card.h"

#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"

#include <QVBoxLayout>

ConnectionCard::ConnectionCard(const ShellContext &context, PlatformScreenFacade &facade, QWidget *parent)
    : QWidget(parent), _context(context), _facade(facade), _panel(new ConnectionPanel(context, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_panel);
}

void ConnectionCard::start()
{
    rebuild();
    _facade.observeChanges(this, [this] { rebuild(); });
}

void ConnectionCard::rebuild()
{
    _panel->setContent(describe());
    afterRebuild();
}

QString ConnectionCard::text(const char *key) const { return _context.text(key); }

QString ConnectionCard::text(const char *key, const QHash<QString, QString> &arguments) const
{
    return _context.text(key, arguments);
}

#include "moc_connection_card.cpp"
