/*
 * Puts a QWebEngineView behind the VkSignInPage interface and supplies the factory that creates
 * it. The factory asks the shared environment for its profile on each creation and returns null
 * when there is none, so a caller has to check the page it gets.
 */
#include "features/music_links/presentation/web_engine_vk_sign_in_page.h"

#include "ui/webview/webview_environment_bootstrap.h"

#include <QColor>
#include <QWebEnginePage>
#include <QWebEngineView>

WebEngineVkSignInPage::WebEngineVkSignInPage(QWebEngineProfile *profile, QWidget *parent)
    : _view(new QWebEngineView(parent))
{
    // The page is a child of the view and goes with it.
    auto *page = new QWebEnginePage(profile, _view);
    page->setBackgroundColor(QColor(0x11, 0x14, 0x1C));
    _view->setPage(page);
    _view->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// The sign-in page's renderer process ends with the page.
WebEngineVkSignInPage::~WebEngineVkSignInPage() { WebviewEnvironmentBootstrap::releaseView(_view); }

QWidget *WebEngineVkSignInPage::widget() const { return _view; }

void WebEngineVkSignInPage::load(const QUrl &address)
{
    // A parent widget may delete the view before this object goes; the QPointer is null then and
    // the load is dropped.
    if (_view)
        _view->page()->load(address);
}

VkSignInPages webEngineVkSignInPages()
{
    return {&WebviewEnvironmentBootstrap::ensureReady, [](QWidget *parent) -> std::unique_ptr<VkSignInPage> {
                QWebEngineProfile *profile = WebviewEnvironmentBootstrap::profile();
                if (!profile)
                    return nullptr;
                return std::make_unique<WebEngineVkSignInPage>(profile, parent);
            }};
}
