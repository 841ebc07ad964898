// Choosing the presentation at start-up.
#include "framework/presentation.h"

#include <cstdlib>
#include <cstring>

#include "framework/terminal_presentation.h"

namespace {

// Null means no desktop presentation is registered; both the choice and
// DesktopPresentationRegistered rest on that.
PresentationFactory g_desktop = nullptr;
DisplayCheck g_has_display = nullptr;
std::unique_ptr<Presentation> g_presentation;

// A variable that is set but empty counts as unset, so DISPLAY="" names no display.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

void RegisterDesktopPresentation(PresentationFactory factory, DisplayCheck has_display) {
  g_desktop = factory;
  g_has_display = has_display;
}

bool DesktopPresentationRegistered() { return g_desktop != nullptr; }

PresentationKind ChoosePresentationKind(const char* telvane_ui, bool has_display,
                                        bool desktop_registered) {
  // Tested before TELVANE_UI, so that even "desktop" cannot lead MakePresentation to call a null
  // factory.
  if (!desktop_registered) return PresentationKind::kTerminal;
  if (telvane_ui != nullptr && std::strcmp(telvane_ui, "terminal") == 0) {
    return PresentationKind::kTerminal;
  }
  if (telvane_ui != nullptr && std::strcmp(telvane_ui, "desktop") == 0) {
    return PresentationKind::kDesktop;
  }
  // Reached when TELVANE_UI is unset or holds another value; the comparison is exact, so
  // "Terminal" also ends here.
  return has_display ? PresentationKind::kDesktop : PresentationKind::kTerminal;
}

std::unique_ptr<Presentation> MakePresentation() {
  // A registered check replaces the two variables altogether: when it says no, a set DISPLAY does
  // not count.
  const bool has_display =
      g_has_display != nullptr ? g_has_display() : Set("DISPLAY") || Set("WAYLAND_DISPLAY");
  const PresentationKind kind =
      ChoosePresentationKind(std::getenv("TELVANE_UI"), has_display, g_desktop != nullptr);
  if (kind == PresentationKind::kDesktop) {
    // A factory that returns null falls through to the terminal.
    if (auto desktop = g_desktop()) return desktop;
  }
  return std::make_unique<TerminalPresentation>();
}

void AfxSetPresentation(std::unique_ptr<Presentation> presentation) {
  // Destroys the presentation held before, so references from earlier AfxGetPresentation calls end
  // here.
  g_presentation = std::move(presentation);
}

Presentation& AfxGetPresentation() {
  if (!g_presentation) g_presentation = std::make_unique<TerminalPresentation>();
  return *g_presentation;
}

bool AfxPresentationChosen() { return g_presentation != nullptr; }
