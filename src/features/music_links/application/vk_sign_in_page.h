#pragma once

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// VK's own sign-in page, shown in the program's browser profile so the
// session cookie it sets is the one the link player uses. Deleting the page
// lets it go (its renderer process ends).
class VkSignInPage {
public:
    virtual ~VkSignInPage() = default;

    // The page's widget, a child of the parent it was made for.
    virtual QWidget *widget() const = 0;
    virtual void load(const QUrl &address) = 0;
};

// Where the sign-in dialog gets its page from.
struct VkSignInPages {
    // Completes once the browser environment is prepared or could not be.
    std::function<QCoro::Task<void>()> ensureReady;
    // A page inside `parent`; none when the browser environment is not available.
    std::function<std::unique_ptr<VkSignInPage>(QWidget *parent)> create;
};
