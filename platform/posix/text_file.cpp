/*
 * Copies text into a string byte for byte, line ends included.
 */
#include "platform/text_file.h"

namespace telvane::platform {

std::string TextFileBytes(std::string_view text) { return std::string(text); }

}  // namespace telvane::platform
