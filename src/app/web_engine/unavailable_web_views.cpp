#include "app/web_engine/unavailable_web_views.h"

#include "core/common/lumora_exception.h"

// The unreachable co_return makes this a coroutine, so the exception is kept in the task and
// reaches the caller at co_await, not at the call.
QCoro::Task<void> UnavailableMusicLinkWebView::initialize() { throw StateError(_reason); co_return; }

QCoro::Task<void> UnavailableMusicLinkWebView::load(QUrl) { throw StateError(_reason); co_return; }

QCoro::Task<Json> UnavailableMusicLinkWebView::runScript(QString) { throw StateError(_reason); co_return Json(); }

// Completes normally, so clean-up code needs no special case for a view that never started.
QCoro::Task<void> UnavailableMusicLinkWebView::stop() { co_return; }

QCoro::Task<void> UnavailableMusicLinkWebView::dispose() { co_return; }

QCoro::Task<void> UnavailableAppleMusicPlayerView::initialize(QColor) { throw StateError(_reason); co_return; }

QCoro::Task<void> UnavailableAppleMusicPlayerView::runScript(QString) { throw StateError(_reason); co_return; }

QCoro::Task<void> UnavailableBrowserCookies::ensureReady() { throw StateError(_reason); co_return; }

QCoro::Task<QStringList> UnavailableBrowserCookies::cookieNames(QUrl) { throw StateError(_reason); co_return {}; }

QCoro::Task<void> UnavailableBrowserCookies::deleteCookie(QString, QUrl) { throw StateError(_reason); co_return; }
