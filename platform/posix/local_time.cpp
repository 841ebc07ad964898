/*
 * Converts into a scratch tm, copied to the caller only after localtime_r succeeds.
 */
#include "platform/local_time.h"

namespace telvane::platform {

bool LocalTime(std::time_t moment, std::tm& local) {
  std::tm result{};
  if (localtime_r(&moment, &result) == nullptr) return false;
  local = result;
  return true;
}

}  // namespace telvane::platform
