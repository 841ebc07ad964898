// Finding and loading the desktop presentation's module.
#include "framework/desktop_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// One line for any failure below: the cause, and what to do about it.
void SayTerminal(const std::string& why) {
  std::fprintf(stderr,
               "telvane: %s; using the terminal. For windows, install the component "
               "\"desktop\" of the same build with the program (cmake --install); "
               "TELVANE_UI=terminal chooses the terminal without this line.\n",
               why.c_str());
  std::fflush(stderr);
}

std::string DlError() {
  const char* e = dlerror();
  return e != nullptr ? e : "no reason given";
}

std::string ProgramDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

std::vector<std::string> DesktopModuleCandidates(const std::string& program_dir) {
  if (program_dir.empty()) return {};
  const fs::path dir(program_dir);
  return {(dir / TELVANE_DESKTOP_MODULE_NAME).string(),
          (dir / TELVANE_DESKTOP_MODULE_FROM_BIN / TELVANE_DESKTOP_MODULE_NAME)
              .lexically_normal()
              .string()};
}

std::unique_ptr<Presentation> LoadDesktopModule() {
  const std::vector<std::string> candidates = DesktopModuleCandidates(ProgramDir());
  if (candidates.empty()) {
    SayTerminal(
        "the folder of the program is not known (/proc/self/exe cannot be read), so "
        "the desktop module " TELVANE_DESKTOP_MODULE_NAME " cannot be found");
    return nullptr;
  }
  // The first candidate that exists is the module; when none does, the
  // line names every place looked at, with the loader's reason for the last.
  std::string path, tried;
  void* module = nullptr;
  for (const std::string& candidate : candidates) {
    path = candidate;
    module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) break;
    std::error_code ec;
    if (fs::exists(candidate, ec)) {
      SayTerminal("the desktop module " + candidate + " cannot be loaded (" + DlError() + ")");
      return nullptr;
    }
    const std::string reason = DlError();
    tried += (tried.empty() ? "" : " nor at ") + candidate;
    if (&candidate == &candidates.back()) {
      SayTerminal("no desktop module was found at " + tried + " (" + reason + ")");
      return nullptr;
    }
  }
  // The module stays loaded to the end of the process, also when it is
  // refused: the libraries it brought may have registered exit handlers.
  dlerror();
  auto entry =
      reinterpret_cast<decltype(&telvane_desktop_presentation)>(dlsym(module, kDesktopModuleEntry));
  if (entry == nullptr) {
    SayTerminal("the desktop module " + path + " has no entry point " + kDesktopModuleEntry + " (" +
                DlError() + ")");
    return nullptr;
  }
  Presentation* made = nullptr;
  const int built_for = entry(kDesktopModuleInterface, &made);
  if (built_for != kDesktopModuleInterface) {
    SayTerminal("the desktop module " + path + " was built for interface " +
                std::to_string(built_for) + " and this program needs interface " +
                std::to_string(kDesktopModuleInterface));
    return nullptr;
  }
  return std::unique_ptr<Presentation>(made);
}
