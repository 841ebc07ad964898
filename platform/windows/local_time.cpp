/*
 * Converts through localtime_s into a temporary, so a failure leaves local untouched.
 */
#include "platform/local_time.h"

namespace telvane::platform {

bool LocalTime(std::time_t moment, std::tm& local) {
  std::tm result{};
  if (localtime_s(&result, &moment) != 0) return false;
  local = result;
  return true;
}

}  // namespace telvane::platform
