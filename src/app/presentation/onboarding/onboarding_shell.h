#pragma once

#include "app/presentation/shell_context.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class DesktopWindowController;
class DesktopWindowControls;
class LumoraIconButton;
class OnboardingPage;
class QScrollArea;
class QVariantAnimation;
class WelcomeBackdrop;

// The onboarding pages in their order; the index is the page's position.
enum class OnboardingStep { welcome = 0, signIn = 1, browser = 2 };

// The three pages side by side: the one of the step is in front, a change
// of step slides them horizontally (920 ms a page, at most 1600 ms; at once
// under reduced motion) and fades the others. Only the page in front takes
// input, and none does while the pages move; at rest the others are hidden,
// so only the page in front is in the accessibility tree.
class OnboardingPageTransition final : public QWidget {
    Q_OBJECT

public:
    OnboardingPageTransition(const ShellContext &context, std::array<OnboardingPage *, 3> pages,
                             QWidget *parent = nullptr);

    OnboardingStep step() const { return _step; }
    void setStep(OnboardingStep step);
    // 0..2: where the pages stand now.
    qreal position() const { return _position; }
    bool isAnimating() const;
    // Duration of the move from the current position to `step`.
    std::chrono::milliseconds durationTo(OnboardingStep step) const;
    OnboardingPage *page(OnboardingStep step) const { return _pages.at(static_cast<int>(step)); }
    // Whether the page takes pointer input now.
    bool acceptsInput(OnboardingStep step) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    const ShellContext &_context;
    std::array<OnboardingPage *, 3> _pages;
    std::array<QScrollArea *, 3> _areas;
    OnboardingStep _step = OnboardingStep::welcome;
    qreal _position = 0;
    QVariantAnimation *_animation;
};

// The top of the onboarding window: a back arrow (sign-in page only), the
// drag area and the caption buttons.
class OnboardingWindowHeader final : public QWidget {
    Q_OBJECT

public:
    OnboardingWindowHeader(const ShellContext &context, DesktopWindowController &window, QWidget *parent = nullptr);

    void setBackAction(std::function<void()> back);
    LumoraIconButton *backButton() const { return _back; }
    bool showsBack() const { return static_cast<bool>(_backAction); }
    DesktopWindowControls *windowControls() const { return _controls; }
    // Takes the back arrow's label and the caption buttons in the current language.
    void retranslate();

private:
    const ShellContext &_context;
    DesktopWindowController &_window;
    LumoraIconButton *_back;
    DesktopWindowControls *_controls;
    std::function<void()> _backAction;
};

// The whole onboarding window: the animated backdrop, the header and the
// pages, with every empty spot moving the window.
class OnboardingShell final : public QWidget {
    Q_OBJECT

public:
    OnboardingShell(const ShellContext &context, DesktopWindowController &window,
                    std::array<OnboardingPage *, 3> pages, QWidget *parent = nullptr);

    OnboardingWindowHeader *header() const { return _header; }
    OnboardingPageTransition *transition() const { return _transition; }
    WelcomeBackdrop *backdrop() const { return _backdrop; }
    // Shows the header and the pages in the current language; the step, the
    // pages' own state (the consent box) and the animations carry on.
    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WelcomeBackdrop *_backdrop;
    OnboardingWindowHeader *_header;
    OnboardingPageTransition *_transition;
    QWidget *_front;
};
