/*
 * On POSIX the slash is both the only and the preferred separator.
 */
#include "platform/folder_separators.h"

namespace telvane::platform {

std::string_view FolderSeparators() { return "/"; }

char PreferredSeparator() { return '/'; }

}  // namespace telvane::platform
