#pragma once

#include "features/music_links/application/vk_sign_in_page.h"

#include <QPointer>

class QWebEngineProfile;
class QWebEngineView;

// VK's sign-in page in a Qt WebEngine view on the shared profile, with the
// browser's own context menu (the streamer may paste a password).
class WebEngineVkSignInPage final : public VkSignInPage {
public:
    WebEngineVkSignInPage(QWebEngineProfile *profile, QWidget *parent);
    ~WebEngineVkSignInPage() override;

    QWidget *widget() const override;
    void load(const QUrl &address) override;

private:
    QPointer<QWebEngineView> _view;
};

// VK sign-in pages on the shared web view environment; none while it is not
// available.
VkSignInPages webEngineVkSignInPages();
