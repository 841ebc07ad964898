// The libFuzzer entry of one target; TELVANE_FUZZ_TARGET names the function.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return telvane::fuzz::TELVANE_FUZZ_TARGET(data, size);
}
