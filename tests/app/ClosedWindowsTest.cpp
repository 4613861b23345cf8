#include "MainPagesFixture.h"

#include "app/TAVv4Application.h"
#include "platform/WindowRefreshClock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
// What the display shows where the main window is, read from the X server over a connection of
// the test's own: a component snapshot would repaint and so hide what the screen still shows.
namespace
{
class ScreenReader
{
public:
    ScreenReader() : display (XOpenDisplay (nullptr)) {}
    ~ScreenReader()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    ScreenReader (const ScreenReader&) = delete;
    ScreenReader& operator= (const ScreenReader&) = delete;

    bool isOpen() const { return display != nullptr; }

    // The area's pixels, row by row; empty when the server refused.
    std::vector<uint32_t> read (juce::Rectangle<int> area)
    {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                   (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back ((uint32_t) XGetPixel (image, x, y));
        XDestroyImage (image);
        return pixels;
    }

private:
    Display* display;
};

size_t countDifferent (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t different = a.size() != b.size() ? std::max (a.size(), b.size()) : 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            ++different;
    return different;
}

// The part `inner` of pixels read from `outer`.
std::vector<uint32_t> cut (const std::vector<uint32_t>& pixels, juce::Rectangle<int> outer, juce::Rectangle<int> inner)
{
    std::vector<uint32_t> part;
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
            part.push_back (pixels[(size_t) ((y - outer.getY()) * outer.getWidth() + (x - outer.getX()))]);
    return part;
}

// The display shows a change of the windows a moment after it, a moment a loaded machine
// stretches to seconds: a reading waits, up to a limit far beyond that, until it shows what
// `shows` wants; true when it did, with `pixels` the last reading. What the display keeps
// showing for the whole limit stays until the next input.
constexpr int kScreenWaitMs = 20000;

bool readUntilItShows (ScreenReader& screen, juce::Rectangle<int> area,
                       const std::function<bool (const std::vector<uint32_t>&)>& shows, std::vector<uint32_t>& pixels)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kScreenWaitMs;
    for (pixels = screen.read (area); ! shows (pixels); pixels = screen.read (area))
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        uitest::pump (50);
    }
    return true;
}

// True for a reading that shows a picture whole: the same as the reading before it, once
// painting has ended, and not of one colour, as a window not painted yet is.
class SettledPicture
{
public:
    bool operator() (const std::vector<uint32_t>& pixels)
    {
        const bool settled = ! pixels.empty() && pixels == last
                             && std::any_of (pixels.begin(), pixels.end(), [&pixels] (uint32_t p) { return p != pixels.front(); });
        last = pixels;
        return settled;
    }

private:
    std::vector<uint32_t> last;
};

// The desktop window that came after those listed in `known`.
juce::Component* newDesktopWindow (const juce::Array<juce::Component*>& known)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); ! known.contains (window) && window->isShowing())
            return window;
    return nullptr;
}

juce::Array<juce::Component*> desktopWindows()
{
    juce::Array<juce::Component*> windows;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        windows.add (juce::Desktop::getInstance().getComponent (i));
    return windows;
}

juce::Button* buttonOf (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

class ClosedWindows : public apptest::MainPagesFixture
{
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE (screen.isOpen()) << "no X display";
        window = std::make_unique<TAVv4Application::MainWindow> ("TAV", rig.controller(), [] {});
        window->setBounds (60, 60, 900, 640);
        window->toFront (false);
        uitest::pump (800);
    }

    void TearDown() override { window.reset(); }

    void expectNoPictureBehind();

    ScreenReader screen;
    std::unique_ptr<TAVv4Application::MainWindow> window;
};

// As the program paints: every window from one refresh clock, made before the first window.
class ClosedWindowsOnTheRefreshClock : public ClosedWindows
{
protected:
    void SetUp() override
    {
        clock = std::make_unique<platform::WindowRefreshClock> (25);
        ClosedWindows::SetUp();
    }

    void TearDown() override
    {
        ClosedWindows::TearDown();
        clock.reset();
    }

    std::unique_ptr<platform::WindowRefreshClock> clock;
};

// A menu and a box closed with no input after them leave the main window as it was before they
// opened: the area they covered is painted again without the user touching mouse or keys.
TEST_F (ClosedWindows, LeaveNoPictureBehind)
{
    expectNoPictureBehind();
}

TEST_F (ClosedWindowsOnTheRefreshClock, LeaveNoPictureBehind)
{
    expectNoPictureBehind();
}

void ClosedWindows::expectNoPictureBehind()
{
    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::function<void (juce::Component& shown)> close;
    };
    const Case cases[] = {
        { "menu dismissed",
          [] {
              juce::PopupMenu menu;
              for (int i = 1; i <= 8; ++i)
                  menu.addItem (i, "Menu item " + juce::String (i));
              menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 300, 240, 1, 1 }));
          },
          [] (juce::Component&) { juce::PopupMenu::dismissAllActiveMenus(); } },
        { "box closed by its button",
          [this] {
              juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                .withIconType (juce::MessageBoxIconType::InfoIcon)
                                                .withTitle ("Information")
                                                .withMessage ("A box over the main window.")
                                                .withButton ("OK")
                                                .withAssociatedComponent (window.get()),
                                            nullptr);
          },
          [] (juce::Component& shown) {
              auto* ok = buttonOf (shown, "OK");
              ASSERT_NE (ok, nullptr);
              ok->triggerClick();
          } },
        { "box closed by its modal state",
          [this] {
              juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                                .withTitle ("Error")
                                                .withMessage ("The setup could not be saved.")
                                                .withButton ("OK")
                                                .withAssociatedComponent (window.get()),
                                            nullptr);
          },
          [] (juce::Component& shown) { shown.exitModalState (0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // What the page shows now, painted whole.
        window->repaint();
        std::vector<uint32_t> before;
        ASSERT_TRUE (readUntilItShows (screen, window->getScreenBounds(), SettledPicture(), before)) << "the page's picture never settled";

        // The display is shared with the other tests: another program's window taking the focus
        // closes a menu by itself, so a window gone before it was looked at is opened again.
        juce::Component::SafePointer<juce::Component> shownAlive;
        for (int attempt = 0; attempt < 3 && shownAlive == nullptr; ++attempt)
        {
            const auto known = desktopWindows();
            c.open();
            juce::Component* opened = nullptr;
            ASSERT_TRUE (uitest::pumpUntil ([&] { return (opened = newDesktopWindow (known)) != nullptr; }));
            shownAlive = opened;
            // Drawn whole on the display, or closed by itself before.
            const auto openedArea = opened->getScreenBounds().getIntersection (window->getScreenBounds());
            const auto beforeOpened = cut (before, window->getScreenBounds(), openedArea);
            std::vector<uint32_t> reading;
            (void) readUntilItShows (screen, openedArea, [&, settled = SettledPicture()] (const std::vector<uint32_t>& pixels) mutable {
                return shownAlive == nullptr || ! shownAlive->isShowing() || (settled (pixels) && pixels != beforeOpened);
            }, reading);
            if (shownAlive != nullptr && ! shownAlive->isShowing())
                shownAlive->exitModalState (0);
            if (shownAlive != nullptr && ! shownAlive->isShowing())
                shownAlive = nullptr;
            if (shownAlive == nullptr)
                uitest::pump (300);
        }
        ASSERT_NE (shownAlive, nullptr) << "the window kept closing by itself";
        auto* shown = shownAlive.getComponent();
        const auto covered = shown->getScreenBounds().getIntersection (window->getScreenBounds());
        ASSERT_FALSE (covered.isEmpty());
        const auto beforeCovered = cut (before, window->getScreenBounds(), covered);
        ASSERT_GT (countDifferent (beforeCovered, screen.read (covered)), 0u) << "the window did not show over the main window";

        c.close (*shown);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return shownAlive == nullptr || ! shownAlive->isShowing(); }));
        // Where a line crosses the edge of the area painted again, its smoothing may differ by a
        // pixel or two; what stays of a closed window differs in thousands.
        const auto paintedAgain = [&beforeCovered] (const std::vector<uint32_t>& pixels) {
            return countDifferent (beforeCovered, pixels) <= pixels.size() / 1000;
        };
        std::vector<uint32_t> after;
        EXPECT_TRUE (readUntilItShows (screen, covered, paintedAgain, after))
            << countDifferent (beforeCovered, after) << " of " << after.size() << " pixels still differ";
    }
}

// A window that counts its paints.
class CountingWindow : public juce::Component
{
public:
    CountingWindow()
    {
        setOpaque (true);
        setBounds (20, 20, 200, 120);
        addToDesktop (0);
        setVisible (true);
    }
    ~CountingWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    int paints = 0;
};

// While the clock runs, a window made after its start paints what it was asked to at the
// clock's ticks and not on a timer of its own; a window made once it is gone paints by itself.
TEST_F (ClosedWindowsOnTheRefreshClock, WindowsPaintAtTheClocksTicksAlone)
{
    clock.reset();
    clock = std::make_unique<platform::WindowRefreshClock> (0);   // ticks only when told
    {
        CountingWindow served;
        uitest::pump (300);
        served.repaint();
        const int before = served.paints;
        uitest::pump (300);
        EXPECT_EQ (served.paints, before) << "the window painted on a timer of its own";
        clock->tick();
        EXPECT_GT (served.paints, before);
    }

    window.reset();
    clock.reset();
    CountingWindow own;
    EXPECT_TRUE (uitest::pumpUntil ([&] { return own.paints > 0; }));
    own.repaint();
    const int before = own.paints;
    EXPECT_TRUE (uitest::pumpUntil ([&] { return own.paints > before; }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
