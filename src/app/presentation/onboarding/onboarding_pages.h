#pragma once

class LumoraTween;
class QGraphicsOpacityEffect;

#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/presentation/shell_context.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_consent_box.h"
#include "core/auth/application/auth_status.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AuthController;
class LumoraCheckbox;
class LumoraText;
class OnboardingActionButton;
class OnboardingBrandAura;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;

// Every onboarding page uses its compact sizes in a window lower than this.
constexpr int onboardingCompactHeight = 630;

// Base of the three onboarding pages: a centred column, at most `maxWidth`
// wide, rebuilt from the page's state whenever the language, the account
// session or the compact layout changes. State kept by a page (the consent
// flag) lives in the page, not in the rebuilt column.
class OnboardingPage : public QWidget {
    Q_OBJECT

public:
    OnboardingPage(const ShellContext &context, QWidget *parent = nullptr);

    bool isCompact() const { return _compact; }
    void setCompact(bool compact);
    // Drops the column and builds it again.
    void rebuild();
    // Whether the page is the one in front: only then its animations run.
    virtual void setCurrent(bool current) { _current = current; }
    bool isCurrent() const { return _current; }
    QWidget *column() const { return _column; }

protected:
    // Fills `layout` (the column) with the page's items.
    virtual void build(QVBoxLayout &layout) = 0;
    virtual int maxColumnWidth() const { return 464; }

    const ShellContext &_context;

private:
    bool _compact = false;
    bool _current = false;
    QPointer<QWidget> _column;
};

// The first page: the logo in its halo, the product name, the promise and
// Continue. Its items rise and fade in one after another (1050 ms).
class WelcomeScreen final : public OnboardingPage {
    Q_OBJECT

public:
    WelcomeScreen(const ShellContext &context, std::function<void()> onContinue, QWidget *parent = nullptr);

    OnboardingActionButton *continueButton() const { return _continue; }
    // 0..1 through the entrance.
    qreal entranceProgress() const;

protected:
    void build(QVBoxLayout &layout) override;
    int maxColumnWidth() const override { return 720; }

private:
    void applyEntrance();

    std::function<void()> _onContinue;
    QVariantAnimation *_entrance;
    QList<std::tuple<QWidget *, qreal, qreal>> _staged;
    QPointer<OnboardingActionButton> _continue;
};

// The sign-in page: Google (after the terms are accepted: pressed before,
// it outlines the consent box and says why), Steam (soon), the consent box
// and the session's error.
class SignInScreen final : public OnboardingPage {
    Q_OBJECT

public:
    // The consent hint reads at least this well on its card, on both themes.
    static constexpr qreal hintMinimumContrast = 4.5;

    SignInScreen(const ShellContext &context, AuthController &auth, QWidget *parent = nullptr);

    bool consent() const { return _consent; }
    void setConsent(bool consent);
    OnboardingActionButton *googleButton() const { return _google; }
    OnboardingActionButton *steamButton() const { return _steam; }
    OnboardingConsentBox *consentBox() const { return _consentBox; }
    // The line shown when Google was pressed before the box was ticked; null otherwise.
    LumoraText *consentHint() const { return _consentHintText; }
    // The error card's text, empty without one.
    QString errorText() const;
    // The error card ("errorCard", with its "errorIcon") and its message; null without one.
    LumoraText *errorMessage() const { return _error; }

protected:
    void build(QVBoxLayout &layout) override;

private:
    void pressGoogle();

    AuthController &_auth;
    bool _consent = false;
    bool _consentHint = false;
    QPointer<OnboardingActionButton> _google;
    QPointer<OnboardingActionButton> _steam;
    QPointer<OnboardingConsentBox> _consentBox;
    QPointer<LumoraText> _consentHintText;
    QPointer<LumoraText> _error;
};

// Waits for the browser sign-in and then for the code exchange.
class BrowserAuthScreen final : public OnboardingPage {
    Q_OBJECT

public:
    BrowserAuthScreen(const ShellContext &context, AuthController &auth, QWidget *parent = nullptr);

    OnboardingActionButton *cancelButton() const { return _cancel; }
    OnboardingActionButton *openAgainButton() const { return _openAgain; }
    QString headingTitle() const;
    // Whether the two buttons share one row (a column at least 415 wide).
    bool buttonsInOneRow() const { return _buttonsInRow; }

protected:
    void build(QVBoxLayout &layout) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AuthController &_auth;
    QPointer<OnboardingActionButton> _cancel;
    QPointer<OnboardingActionButton> _openAgain;
    QPointer<QLabel> _title;
    bool _buttonsInRow = true;
    // The heading and the card fade in anew (340 ms) when waiting turns into
    // completing or back; not under reduced motion.
    std::optional<bool> _shownWaiting;
    LumoraTween *_swapFade = nullptr;
    QList<QPointer<QGraphicsOpacityEffect>> _swapEffects;

public:
    // The heading's and the card's opacity drawn now.
    qreal swapOpacity() const;
    // Whether the fade's opacity effects are on the heading and the card:
    // only while the fade runs (a settled page draws its widgets directly).
    bool fadeEffectsAttached() const;

private:
    void dropSwapEffects();
};

// The title and subtitle for a session status.
struct OnboardingHeadingTexts {
    const char *title;
    const char *subtitle;
};
OnboardingHeadingTexts onboardingHeadingFor(AuthStatus status);
